#ifndef VELK_SERVICES_PATHFINDER_DIAGONAL_INVERSE_HESSIAN_HPP
#define VELK_SERVICES_PATHFINDER_DIAGONAL_INVERSE_HESSIAN_HPP

#include <Eigen/Core>

#include <cmath>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The diagonal inverse-Hessian update of Pathfinder from the newest L-BFGS
// pair (s the step, y the change of the objective gradient): with
// a = sum_i alpha_i y_i^2, b = sum_i s_i^2 / alpha_i and c = a / b, every
// alpha_i becomes s'y / (y_i^2 + a / alpha_i - (s_i / alpha_i)^2 c), all
// terms read from alpha before the update. On a quadratic with a diagonal
// Hessian H, alpha = 1 / diag(H) is its fixed point.
//
// Applied only when the pair has positive curvature (s'y > 0) and a
// bounded condition (|y'y / s'y| <= 1e12); otherwise alpha is left as it
// is. Returns whether it was applied. Allocates nothing.
inline bool update_diagonal_inverse_hessian(Eigen::VectorXd& alpha,
                                            const Eigen::VectorXd& s,
                                            const Eigen::VectorXd& y) {
  const double sy = y.dot(s);
  const double yy = y.squaredNorm();
  if (!(sy > 0 && std::fabs(yy / sy) <= 1e12)) return false;
  const double a = (alpha.array() * y.array().square()).sum();
  const double b = (s.array().square() / alpha.array()).sum();
  const double c = a / b;
  // Coefficient-wise, so every term reads alpha before its update.
  alpha.array() = sy
                  / (y.array().square() + a / alpha.array()
                     - (s.array() / alpha.array()).square() * c);
  return true;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
