#ifndef VELK_SERVICES_PATHFINDER_FINAL_DRAWS_HPP
#define VELK_SERVICES_PATHFINDER_FINAL_DRAWS_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/math/err/allocation_error.hpp>
#include <velk/services/pathfinder/elbo_est.hpp>
#include <velk/services/pathfinder/est_approx_draws.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>

#include <boost/random/mixmax.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// Writes columns [0, count) of est into columns first ... of out, one
// draw per column: the approximation's log density, the model's, then the
// draw's constrained values from write_array (which may draw from rng).
template <typename Model>
void fill_output_columns(const Model& model, boost::random::mixmax& rng,
                         const elbo_est_t& est, Eigen::Index count,
                         Eigen::MatrixXd& out, Eigen::Index first) {
  const Eigen::Index num_values = out.rows() - 2;
  Eigen::VectorXd draw;
  Eigen::VectorXd values;
  for (Eigen::Index j = 0; j < count; ++j) {
    out(0, first + j) = est.log_densities(j, 0);
    out(1, first + j) = est.log_densities(j, 1);
    draw = est.approx_draws.col(j);
    model.write_array(rng, draw, values, true, true, nullptr);
    out.col(first + j).segment(2, num_values) = values.head(num_values);
  }
}

[[noreturn]] inline void throw_draws_allocation_error(int num_draws,
                                                     Eigen::Index values) {
  throw math::allocation_error(
      "Not enough memory for " + std::to_string(num_draws)
      + " Pathfinder draws (num_draws) of " + std::to_string(values)
      + " values each.");
}

// What a path writes: one column of num_rows values per draw, its log
// ratio per draw, and the model evaluations of the draws added for it.
struct final_draws_t {
  Eigen::ArrayXd lp_ratios;
  Eigen::MatrixXd output;
  std::size_t evaluations = 0;
};

// The num_draws draws of a path from the approximation of its best
// iteration: the draws of that iteration's ELBO estimate first, and as
// many new ones as are still wanted (their model log density only with
// calculate_lp). A std::domain_error while adding draws falls back to the
// ELBO draws alone, with a warning; with no draws to add there is no such
// fallback.
template <typename Model, typename LogDensityFn>
final_draws_t draw_from_best_approximation(
    const Model& model, LogDensityFn& log_density_fn,
    boost::random::mixmax& rng, const elbo_est_t& best_estimate,
    const taylor_approx_t& best_approx, int num_draws, Eigen::Index num_rows,
    const std::string& path_prefix, callbacks::logger& logger,
    bool calculate_lp) {
  final_draws_t result;
  const Eigen::Index elbo_draws = best_estimate.approx_draws.cols();
  const int remaining = num_draws - static_cast<int>(elbo_draws);
  if (remaining <= 0) {
    result.output.resize(num_rows, num_draws);
    fill_output_columns(model, rng, best_estimate, num_draws, result.output,
                        0);
    result.lp_ratios = best_estimate.log_ratios.head(num_draws);
    return result;
  }
  try {
    elbo_est_t extra = est_approx_draws<false>(
        log_density_fn, rng, best_approx, static_cast<std::size_t>(remaining),
        path_prefix, logger, calculate_lp);
    result.evaluations = extra.eval_count;
    result.lp_ratios.resize(elbo_draws + remaining);
    result.lp_ratios << best_estimate.log_ratios, extra.log_ratios;
    result.output.resize(num_rows, elbo_draws + remaining);
    fill_output_columns(model, rng, best_estimate, elbo_draws, result.output,
                        0);
    fill_output_columns(model, rng, extra, remaining, result.output,
                        elbo_draws);
  } catch (const std::bad_alloc&) {
    throw_draws_allocation_error(num_draws, num_rows);
  } catch (const std::domain_error& e) {
    logger.warn(path_prefix
                + "Final sampling approximation failed with error: "
                + e.what());
    logger.info(path_prefix
                + "Returning the approximate samples used for ELBO "
                  "calculation: "
                + e.what());
    result.output.resize(num_rows, elbo_draws);
    fill_output_columns(model, rng, best_estimate, elbo_draws, result.output,
                        0);
    result.lp_ratios = best_estimate.log_ratios;
  }
  return result;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
