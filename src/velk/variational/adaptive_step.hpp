#ifndef VELK_VARIATIONAL_ADAPTIVE_STEP_HPP
#define VELK_VARIATIONAL_ADAPTIVE_STEP_HPP

#include <cmath>

namespace velk {
namespace variational {
namespace internal {

// One step of ADVI's adaptive step-size sequence at iteration t (from 1),
// element by element over every parameter of the family:
//   s_1 = g_1^2,  s_t = 0.9 s_{t-1} + 0.1 g_t^2,
//   q  += (eta / sqrt(t)) g_t / (1 + sqrt(s_t)),
// a running average of squared gradients scaling each parameter's step and
// a base step decaying as 1 / sqrt(t). squared_grad_avg carries s between
// calls and must be zero before t = 1. The family operations keep their
// checks: a NaN reaching square() or sqrt() raises std::domain_error.
template <class Q>
void adaptive_step(Q& variational, const Q& elbo_grad, Q& squared_grad_avg,
                   double eta, int t) {
  Q grad_squared = elbo_grad.square();
  if (t == 1) {
    squared_grad_avg += grad_squared;
  } else {
    grad_squared *= 0.1;
    squared_grad_avg *= 0.9;
    squared_grad_avg += grad_squared;
  }
  const double eta_scaled = eta / std::sqrt(static_cast<double>(t));
  Q step(elbo_grad);
  step *= eta_scaled;
  Q denominator = squared_grad_avg.sqrt();
  denominator += 1.0;
  step /= denominator;
  variational += step;
}

}  // namespace internal
}  // namespace variational
}  // namespace velk

#endif
