#ifndef VELK_MODEL_LOG_PROB_GRAD_HPP
#define VELK_MODEL_LOG_PROB_GRAD_HPP

#include <velk/math/rev/core/eigen_numtraits.hpp>
#include <velk/math/rev/core/recover_memory.hpp>
#include <velk/math/rev/core/reverse_sweep.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/model/log_prob_flavour.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <ostream>
#include <vector>

namespace velk {
namespace model {

// The log density at params_r (the flavour of the two switches) and its
// gradient by one reverse sweep. Works on the top-level tape, which it
// leaves empty on every path, also when the model throws; must be called
// outside any nested scope. One tape variable is made per value of
// params_r, so a point shorter than the model's parameter count ends in the
// model's own "no more scalars to read" error. On a failure the gradient is
// untouched.
template <bool propto, bool jacobian, typename M>
double log_prob_grad(const M& model, const std::vector<double>& params_r,
                     const std::vector<int>& params_int,
                     std::vector<double>& gradient,
                     std::ostream* msg_stream = nullptr) {
  std::vector<math::var> ad_params_r;
  try {
    ad_params_r.reserve(params_r.size());
    for (double x : params_r) ad_params_r.emplace_back(x);
    // The model does not change the integer values it takes by reference.
    math::var lp = internal::log_prob_flavour<propto, jacobian>(
        model, ad_params_r, const_cast<std::vector<int>&>(params_int),
        msg_stream);
    const double lp_val = lp.val();
    math::reverse_sweep(lp.vi_);
    gradient.resize(ad_params_r.size());
    for (std::size_t i = 0; i < ad_params_r.size(); ++i)
      gradient[i] = ad_params_r[i].adj();
    math::recover_memory();
    return lp_val;
  } catch (...) {
    math::recover_memory();
    throw;
  }
}

template <bool propto, bool jacobian, typename M>
double log_prob_grad(const M& model, const Eigen::VectorXd& params_r,
                     Eigen::VectorXd& gradient,
                     std::ostream* msg_stream = nullptr) {
  using vector_v = Eigen::Matrix<math::var, Eigen::Dynamic, 1>;
  try {
    vector_v ad_params_r(params_r.size());
    for (Eigen::Index i = 0; i < params_r.size(); ++i)
      ad_params_r.coeffRef(i) = math::var(params_r.coeff(i));
    math::var lp = internal::log_prob_flavour<propto, jacobian>(
        model, ad_params_r, msg_stream);
    const double lp_val = lp.val();
    math::reverse_sweep(lp.vi_);
    gradient.resize(ad_params_r.size());
    for (Eigen::Index i = 0; i < ad_params_r.size(); ++i)
      gradient.coeffRef(i) = ad_params_r.coeff(i).adj();
    math::recover_memory();
    return lp_val;
  } catch (...) {
    math::recover_memory();
    throw;
  }
}

}  // namespace model
}  // namespace velk

#endif
