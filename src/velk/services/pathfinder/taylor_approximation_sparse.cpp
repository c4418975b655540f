/*
 * Builds the low-rank form of the approximation, where a thin QR confines the factorisation to a
 * 2m x 2m core. The centre comes from matrix-vector products, so the cost grows linearly with n.
 * Entries of alpha must be positive, since their inverse roots and logs are taken.
 */
#include <velk/services/pathfinder/taylor_approx.hpp>
#include <velk/services/pathfinder/taylor_t_matrix.hpp>

#include <Eigen/Cholesky>
#include <Eigen/QR>

#include <cmath>
#include <limits>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

taylor_approx_t taylor_approximation_sparse(const history_view& y_diffs,
                                            const Eigen::VectorXd& alpha,
                                            const Eigen::VectorXd& r_diag,
                                            const k_factor_view& k_factor,
                                            const Eigen::VectorXd& point,
                                            const Eigen::VectorXd& grad) {
  const Eigen::Index n = y_diffs.rows();
  const Eigen::Index m = y_diffs.cols();
  const Eigen::VectorXd sqrt_alpha = alpha.array().sqrt();
  const Eigen::MatrixXd b = y_diffs.transpose() * sqrt_alpha.asDiagonal();

  Eigen::MatrixXd w_t(2 * m, n);
  // W is filled as its transpose, one block of m rows per factor, and turned to n x 2m just before
  // the QR.
  w_t.topRows(m) = b;
  w_t.bottomRows(m)
      = k_factor * alpha.array().inverse().sqrt().matrix().asDiagonal();

  Eigen::MatrixXd middle = Eigen::MatrixXd::Zero(2 * m, 2 * m);
  middle.topRightCorner(m, m).setIdentity();
  middle.bottomLeftCorner(m, m).setIdentity();
  const Eigen::MatrixXd t = taylor_t_matrix(b, r_diag);
  middle.bottomRightCorner(m, m) = t;

  w_t.transposeInPlace();
  // Factoring through a Ref works in w_t's own storage, so w_t no longer holds W afterwards.
  Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(w_t);
  // The triangular view drops the Householder vectors stored below the diagonal.
  const Eigen::MatrixXd r_bar
      = qr.matrixQR().topRows(2 * m).triangularView<Eigen::Upper>();

  taylor_approx_t approx;
  // Applying Q to the first 2m identity columns yields the thin factor without forming an n x n
  // matrix.
  approx.Qk = qr.householderQ() * Eigen::MatrixXd::Identity(n, 2 * m);
  Eigen::MatrixXd c = r_bar * middle * r_bar.transpose();
  c.diagonal().array() += 1.0;
  const Eigen::LLT<Eigen::MatrixXd> llt(c);
  approx.L_approx = llt.matrixU();

  double log_det = 0;
  for (Eigen::Index i = 0; i < 2 * m; ++i)
    log_det += std::log(std::fabs(approx.L_approx.coeff(i, i)));
  // The scaling by sqrt(alpha) adds half the log of each entry: 4, 9 and 1 add 0.5 log 36 = log 6.
  double log_alpha = 0;
  for (Eigen::Index j = 0; j < n; ++j) log_alpha += std::log(alpha.coeff(j));
  approx.logDetCholHk = llt.info() == Eigen::Success
                            ? log_det + 0.5 * log_alpha
                            : std::numeric_limits<double>::quiet_NaN();

  // x - H g through matrix-vector products.
  const Eigen::VectorXd v = k_factor * grad;
  const Eigen::VectorXd alpha_g = alpha.cwiseProduct(grad);
  approx.x_center
      = point
        - (alpha_g + alpha.cwiseProduct(y_diffs * v)
           + k_factor.transpose() * (y_diffs.transpose() * alpha_g + t * v));
  approx.alpha = alpha;
  approx.full = false;
  return approx;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk
