#ifndef VELK_MODEL_GRADIENT_HPP
#define VELK_MODEL_GRADIENT_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/math/rev/functor/gradient.hpp>
#include <velk/model/model_functional.hpp>

#include <Eigen/Core>

#include <exception>
#include <sstream>

namespace velk {
namespace model {

// f and its gradient at x for the log density with constants dropped and
// the log-Jacobian added, in a nested tape scope that is rewound on return:
// the tape is left as it was found. Text the model prints goes to the
// logger's info level as one message, also when the evaluation throws; the
// exception then passes on unchanged, with f and grad_f untouched.
template <typename M>
void gradient(const M& model, const Eigen::VectorXd& x, double& f,
              Eigen::VectorXd& grad_f, callbacks::logger& logger) {
  std::stringstream ss;
  try {
    math::gradient(model_functional<M>(model, &ss), x, f, grad_f);
  } catch (const std::exception&) {
    if (!ss.str().empty()) logger.info(ss);
    throw;
  }
  if (!ss.str().empty()) logger.info(ss);
}

}  // namespace model
}  // namespace velk

#endif
