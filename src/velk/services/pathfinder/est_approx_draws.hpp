#ifndef VELK_SERVICES_PATHFINDER_EST_APPROX_DRAWS_HPP
#define VELK_SERVICES_PATHFINDER_EST_APPROX_DRAWS_HPP

#include <velk/services/pathfinder/elbo_est.hpp>
#include <velk/services/pathfinder/generate_matrix.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>

#include <boost/random/normal_distribution.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// draw_count draws from approx with the approximation's and, when
// calculate_lp, the model's log density at each, and with ReturnElbo the
// mean log ratio as the ELBO estimate. log_density_fn(point, stream)
// returns the model's log density; a std::domain_error from it makes that
// draw's density negative infinity (the evaluation still counts). Text the
// model prints is logged after each draw, behind message_prefix. The draws
// and the approximation's densities depend only on rng and approx.
template <bool ReturnElbo, typename LogDensityFn, typename RNG,
          typename Logger>
elbo_est_t est_approx_draws(LogDensityFn& log_density_fn, RNG& rng,
                            const taylor_approx_t& approx,
                            std::size_t draw_count,
                            const std::string& message_prefix, Logger& logger,
                            bool calculate_lp) {
  constexpr double log_two_pi = 1.8378770664093453;
  const Eigen::Index n = approx.x_center.size();
  const Eigen::Index k = static_cast<Eigen::Index>(draw_count);
  boost::random::normal_distribution<double> std_normal(0.0, 1.0);
  Eigen::MatrixXd u
      = generate_matrix([&] { return std_normal(rng); }, n, k);

  elbo_est_t est;
  est.log_densities.resize(k, 2);
  // Standard normal density of u less log|det| of the map: the density of
  // the approximation at the mapped draw.
  est.log_densities.col(0)
      = -0.5 * (u.colwise().squaredNorm().transpose().array()
                + static_cast<double>(n) * log_two_pi)
        - approx.logDetCholHk;
  est.approx_draws = approximate_samples(std::move(u), approx);

  std::stringstream msg;
  if (!calculate_lp) {
    est.log_densities.col(1).setConstant(
        std::numeric_limits<double>::quiet_NaN());
    est.log_ratios = Eigen::ArrayXd::Constant(
        k, std::numeric_limits<double>::quiet_NaN());
    est.eval_count = 0;
  } else {
    Eigen::VectorXd point(n);
    for (Eigen::Index j = 0; j < k; ++j) {
      point = est.approx_draws.col(j);
      ++est.eval_count;
      try {
        est.log_densities(j, 1) = log_density_fn(point, msg);
      } catch (const std::domain_error&) {
        est.log_densities(j, 1) = -std::numeric_limits<double>::infinity();
      }
      if (msg.tellp() > 0) {
        logger.info(message_prefix + msg.str());
        msg.str(std::string());
        msg.clear();
      }
    }
    est.log_ratios = est.log_densities.col(1) - est.log_densities.col(0);
  }
  if (ReturnElbo)
    est.elbo = est.log_ratios.sum() / static_cast<double>(k);
  else
    est.elbo = -std::numeric_limits<double>::infinity();
  return est;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
