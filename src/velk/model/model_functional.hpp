#ifndef VELK_MODEL_MODEL_FUNCTIONAL_HPP
#define VELK_MODEL_MODEL_FUNCTIONAL_HPP

#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

#include <ostream>

namespace velk {
namespace model {

// The model's log density with constants dropped and the log-Jacobian
// added, as a function of a vector of tape variables: the functor that
// math::gradient differentiates. Borrows the model and the stream.
template <typename M>
struct model_functional {
  const M& model;
  std::ostream* o;

  model_functional(const M& model, std::ostream* o) : model(model), o(o) {}

  math::var operator()(
      const Eigen::Matrix<math::var, Eigen::Dynamic, 1>& x) const {
    // The model takes its vector by non-const reference but does not
    // change it.
    return model.log_prob_propto_jacobian(
        const_cast<Eigen::Matrix<math::var, Eigen::Dynamic, 1>&>(x), o);
  }
};

}  // namespace model
}  // namespace velk

#endif
