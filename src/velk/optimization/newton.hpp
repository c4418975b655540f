#ifndef VELK_OPTIMIZATION_NEWTON_HPP
#define VELK_OPTIMIZATION_NEWTON_HPP

#include <velk/model/model_base.hpp>

#include <vector>

namespace velk {
namespace optimization {

// One damped Newton iteration uphill on the log density (constants
// dropped, Jacobian adjustment per `jacobian`): the direction solves the
// finite-difference Hessian made negative definite against the gradient;
// the step length is halved from 1 until the log density does not fall
// (a NaN or a std::domain_error counts as a fall), for at most 167 trials.
//
// Returns the log density at the point left in params_r: the accepted
// trial, or the unchanged point with its own value when every trial fails.
// When the log density at params_r is not above -1e100 (or is NaN) no step
// can be measured against it: params_r is kept and std::runtime_error is
// thrown. Exceptions from the Hessian's evaluations, and those of other
// types than std::domain_error from a trial, pass through with params_r
// unchanged. The model's printed text is discarded.
template <bool jacobian>
double damped_newton_step(const model::model_base& model,
                          std::vector<double>& params_r,
                          std::vector<int>& params_i);

extern template double damped_newton_step<true>(const model::model_base&,
                                                std::vector<double>&,
                                                std::vector<int>&);
extern template double damped_newton_step<false>(const model::model_base&,
                                                 std::vector<double>&,
                                                 std::vector<int>&);

}  // namespace optimization
}  // namespace velk

#endif
