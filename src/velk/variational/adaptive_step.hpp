#ifndef VELK_VARIATIONAL_ADAPTIVE_STEP_HPP
#define VELK_VARIATIONAL_ADAPTIVE_STEP_HPP

#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

namespace velk {
namespace variational {
namespace internal {

// One step of ADVI's adaptive step-size sequence at iteration t (from 1),
// element by element over every parameter of the family (the whole
// Cholesky factor for the full-rank family):
//   s_1 = g_1^2,  s_t = 0.9 s_{t-1} + 0.1 g_t^2,
//   q  += (eta / sqrt(t)) g_t / (1 + sqrt(s_t)),
// a running average of squared gradients scaling each parameter's step and
// a base step decaying as 1 / sqrt(t). squared_grad_avg carries s between
// calls and must be zero before t = 1.
//
// The same values as the family arithmetic (square, scaling, sqrt, +1,
// division, addition) composed on copies, computed in place without
// allocating: none of those operations' NaN checks can fail here, since
// the gradient holds no NaN (its setters reject them) and s is a weighted
// sum of squares. The dimensions must agree (std::invalid_argument as from
// operator+=).
void adaptive_step(normal_meanfield& variational,
                   const normal_meanfield& elbo_grad,
                   normal_meanfield& squared_grad_avg, double eta, int t);
void adaptive_step(normal_fullrank& variational,
                   const normal_fullrank& elbo_grad,
                   normal_fullrank& squared_grad_avg, double eta, int t);

}  // namespace internal
}  // namespace variational
}  // namespace velk

#endif
