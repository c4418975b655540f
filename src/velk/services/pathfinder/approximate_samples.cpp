#include <velk/services/pathfinder/taylor_approx.hpp>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

Eigen::MatrixXd approximate_samples(Eigen::MatrixXd&& std_normal_draws,
                                    const taylor_approx_t& approx) {
  const Eigen::MatrixXd& u = std_normal_draws;
  if (approx.full) {
    Eigen::MatrixXd draws
        = approx.L_approx.transpose().triangularView<Eigen::Lower>() * u;
    draws.colwise() += approx.x_center;
    return draws;
  }
  // The lower factor L = L_approx^T, so that F F^T = diag(sqrt(alpha))
  // (I + Qk (L L^T - I) Qk^T) diag(sqrt(alpha)) is the approximation's H:
  // the matrix whose determinant logDetCholHk carries.
  const Eigen::Index r = approx.L_approx.rows();
  Eigen::MatrixXd core = approx.L_approx.transpose();
  core.diagonal().array() -= 1.0;
  const Eigen::MatrixXd projected = approx.Qk.transpose() * u;
  Eigen::MatrixXd draws = u;
  if (r > 0) draws.noalias() += approx.Qk * (core * projected);
  draws = approx.alpha.array().sqrt().matrix().asDiagonal() * draws;
  draws.colwise() += approx.x_center;
  return draws;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk
