#ifndef VELK_SERVICES_PATHFINDER_PATHFINDER_IMPL_HPP
#define VELK_SERVICES_PATHFINDER_PATHFINDER_IMPL_HPP

#include <velk/services/pathfinder/elbo_est.hpp>
#include <velk/services/pathfinder/est_approx_draws.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// One Pathfinder iteration: the local normal approximation at the L-BFGS
// iterate `point` (objective gradient `grad`) from the history Y, S (n x m,
// oldest pair first) and initial diagonal alpha, and its ELBO estimate from
// num_elbo_draws draws. The approximation is dense when 2m >= n, low rank
// otherwise.
//
// S is overwritten with -S R^-T, R the upper triangle of S^T Y, so that
// its transposed view is K = -R^-1 S^T without a copy. A std::domain_error
// from the estimate is logged as a warning and returns an estimate of ELBO
// negative infinity with no draws and an empty approximation; any other
// exception passes unchanged.
template <typename RNG, typename LogDensityFn, typename Logger>
std::pair<elbo_est_t, taylor_approx_t> pathfinder_impl(
    RNG& rng, LogDensityFn& log_density_fn, Eigen::VectorXd& alpha,
    const Eigen::VectorXd& point, const Eigen::VectorXd& grad,
    const Eigen::Ref<const Eigen::MatrixXd>& y_diffs,
    Eigen::Ref<Eigen::MatrixXd> s_diffs, std::uint64_t num_elbo_draws,
    const std::string& message_prefix, Logger& logger) {
  const Eigen::Index n = y_diffs.rows();
  const Eigen::Index m = y_diffs.cols();
  Eigen::MatrixXd r = Eigen::MatrixXd::Zero(m, m);
  r.triangularView<Eigen::Upper>() = s_diffs.transpose() * y_diffs;
  const Eigen::VectorXd r_diag = r.diagonal();

  auto s_transposed = s_diffs.transpose();
  r.triangularView<Eigen::Upper>().solveInPlace(s_transposed);
  s_diffs *= -1.0;

  taylor_approx_t approx
      = n > 2 * m ? taylor_approximation_sparse(y_diffs, alpha, r_diag,
                                                s_diffs.transpose(), point,
                                                grad)
                  : taylor_approximation_dense(y_diffs, alpha, r_diag,
                                               s_diffs.transpose(), point,
                                               grad);
  try {
    elbo_est_t est = est_approx_draws<true>(
        log_density_fn, rng, approx, static_cast<std::size_t>(num_elbo_draws),
        message_prefix, logger, true);
    return {std::move(est), std::move(approx)};
  } catch (const std::domain_error& e) {
    logger.warn(message_prefix + "ELBO estimation failed "
                + " with error: " + e.what());
    return {elbo_est_t{}, taylor_approx_t{}};
  }
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
