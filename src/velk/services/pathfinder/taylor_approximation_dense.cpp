/*
 * Builds the full inverse-Hessian estimate from the history, factors it by Cholesky, and takes the
 * centre and log-determinant from the matrix and its factor.
 */
#include <velk/services/pathfinder/taylor_approx.hpp>
#include <velk/services/pathfinder/taylor_t_matrix.hpp>

#include <Eigen/Cholesky>

#include <cmath>
#include <limits>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

taylor_approx_t taylor_approximation_dense(const history_view& y_diffs,
                                           const Eigen::VectorXd& alpha,
                                           const Eigen::VectorXd& r_diag,
                                           const k_factor_view& k_factor,
                                           const Eigen::VectorXd& point,
                                           const Eigen::VectorXd& grad) {
  const Eigen::Index n = y_diffs.rows();
  // b carries the square root of alpha, so that b b^T gives Y^T diag(alpha) Y inside T; a below
  // carries alpha itself.
  const Eigen::MatrixXd b
      = y_diffs.transpose() * alpha.array().sqrt().matrix().asDiagonal();
  const Eigen::MatrixXd t = taylor_t_matrix(b, r_diag);
  const Eigen::MatrixXd a = y_diffs.transpose() * alpha.asDiagonal();

  Eigen::MatrixXd h = a.transpose() * k_factor;
  const Eigen::MatrixXd a_plus_tk = a + t * k_factor;
  h.noalias() += k_factor.transpose() * a_plus_tk;
  h.diagonal() += alpha;

  taylor_approx_t approx;
  // The factorisation works on a copy, so h is still intact for the centre below.
  const Eigen::LLT<Eigen::MatrixXd> llt(h);
  approx.L_approx = llt.matrixU();
  double log_det = 0;
  // The sum is already half the log-determinant of H: factor diagonals 2 and 3 give log 6, while
  // det H is 36.
  for (Eigen::Index i = 0; i < n; ++i)
    log_det += std::log(std::fabs(approx.L_approx.coeff(i, i)));
  approx.logDetCholHk = llt.info() == Eigen::Success
                            ? log_det
                            : std::numeric_limits<double>::quiet_NaN();
  approx.x_center = point - h * grad;
  approx.alpha = alpha;
  approx.full = true;
  return approx;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk
