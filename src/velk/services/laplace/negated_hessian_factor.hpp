#ifndef VELK_SERVICES_LAPLACE_NEGATED_HESSIAN_FACTOR_HPP
#define VELK_SERVICES_LAPLACE_NEGATED_HESSIAN_FACTOR_HPP

#include <Eigen/Core>

namespace velk {
namespace services {
namespace internal {

// The lower Cholesky factor L of -H, -H = L L^T, for the Hessian H of the
// log density at a mode. Throws std::domain_error naming the problem when
// H has a non-finite entry or -H is not positive definite (the point is not
// a strict local maximum, or the density is flat in some direction), since
// no normal approximation exists there.
Eigen::MatrixXd negated_hessian_factor(const Eigen::MatrixXd& hessian);

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
