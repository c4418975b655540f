#ifndef VELK_SERVICES_PATHFINDER_TAYLOR_T_MATRIX_HPP
#define VELK_SERVICES_PATHFINDER_TAYLOR_T_MATRIX_HPP

#include <Eigen/Core>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// T = B B^T + diag(r_diag) with B = Y^T diag(sqrt(alpha)) (m x n): a
// symmetric rank update into the lower triangle, mirrored to the upper.
inline Eigen::MatrixXd taylor_t_matrix(const Eigen::MatrixXd& b,
                                       const Eigen::VectorXd& r_diag) {
  const Eigen::Index m = b.rows();
  Eigen::MatrixXd t = Eigen::MatrixXd::Zero(m, m);
  t.selfadjointView<Eigen::Lower>().rankUpdate(b, 1.0);
  t.triangularView<Eigen::StrictlyUpper>() = t.transpose();
  t.diagonal() += r_diag;
  return t;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
