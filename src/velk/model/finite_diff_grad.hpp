#ifndef VELK_MODEL_FINITE_DIFF_GRAD_HPP
#define VELK_MODEL_FINITE_DIFF_GRAD_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/model/log_prob_flavour.hpp>

#include <cstddef>
#include <ostream>
#include <vector>

namespace velk {
namespace model {

// Central finite differences (f(x + e_k h) - f(x - e_k h)) / 2h of the log
// density on doubles, constants kept (on doubles the propto flavours carry
// no density terms) and the log-Jacobian added when jacobian is set. Calls
// the interrupt once per parameter.
template <bool propto, bool jacobian, typename M>
void finite_diff_grad(const M& model, callbacks::interrupt& interrupt,
                      const std::vector<double>& params_r,
                      const std::vector<int>& params_int,
                      std::vector<double>& grad, double epsilon,
                      std::ostream* msg_stream) {
  static_cast<void>(propto);
  const std::size_t n = params_r.size();
  std::vector<double> perturbed(params_r);
  // The model does not change the integer values it takes by reference.
  std::vector<int>& ints = const_cast<std::vector<int>&>(params_int);
  grad.assign(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    interrupt();
    perturbed[k] = epsilon + perturbed[k];
    const double plus = internal::log_prob_flavour<false, jacobian>(
        model, perturbed, ints, msg_stream);
    perturbed[k] = params_r[k] - epsilon;
    const double minus = internal::log_prob_flavour<false, jacobian>(
        model, perturbed, ints, msg_stream);
    grad[k] = (plus - minus) / (epsilon + epsilon);
    perturbed[k] = params_r[k];
  }
}

}  // namespace model
}  // namespace velk

#endif
