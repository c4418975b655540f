/*
 * Runs several paths, pools their draws and writes either a resample or the whole pool. Container
 * lengths are checked first, then the header is written, then path_runner fills one ratio slot and
 * one draw slot per path. Empty slots mark failed paths and are dropped before pooling. Ratios and
 * draws are pooled in the same path order, so a resampled index into the ratios also names a
 * column of the draws.
 */
#ifndef VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_MULTI_IMPL_HPP
#define VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_MULTI_IMPL_HPP

#include <velk/services/pathfinder/fixed_text.hpp>
#include <velk/services/pathfinder/path_runner.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_multi.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>
#include <velk/services/psis/psis_weights.hpp>
#include <velk/services/util/elapsed_seconds.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/run_one_at_a_time.hpp>

#include <boost/random/discrete_distribution.hpp>
#include <boost/random/mixmax.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The message when a per-path container is shorter than the paths asked
// for; empty when every container is long enough.
inline std::string short_container_message(
    std::initializer_list<std::pair<const char*, std::size_t>> sizes,
    int num_paths) {
  // Reports only the first short container: with 3 inits and num_paths 4 the text ends "inits has
  // 3 entries, but num_paths is 4". Longer containers pass, and their extra entries go unused. A
  // negative num_paths counts as 0 here, since a direct cast to size_t would turn it into a huge
  // length.
  for (const auto& entry : sizes)
    if (entry.second < static_cast<std::size_t>(std::max(num_paths, 0))) {
      std::stringstream msg;
      msg << "pathfinder_lbfgs_multi: " << entry.first << " has "
          << entry.second << " entries, but num_paths is " << num_paths;
      return msg.str();
    }
  return std::string();
}

}  // namespace internal

// Only the path loop sits inside a try block, so exceptions from the model's names, the weights or
// parameter_writer reach the caller.
template <typename Model, typename InitContexts, typename InitWriters,
          typename ParamWriter, typename DiagnosticWriter>
int pathfinder_lbfgs_multi(
    Model& model, const InitContexts& inits, unsigned int random_seed,
    unsigned int first_path_number, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    int num_elbo_draws, int num_draws, int num_psis_draws, int num_paths,
    bool save_iterations, int refresh, callbacks::interrupt& interrupt,
    callbacks::logger& logger, InitWriters& init_writers,
    std::vector<ParamWriter>& path_parameter_writers,
    std::vector<DiagnosticWriter>& path_diagnostic_writers,
    ParamWriter& parameter_writer, DiagnosticWriter& /*diagnostic_writer*/,
    bool calculate_lp, bool psis_resample) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const std::string short_container = internal::short_container_message(
      {{"inits", inits.size()},
       {"init_writers", init_writers.size()},
       {"path_parameter_writers", path_parameter_writers.size()},
       {"path_diagnostic_writers", path_diagnostic_writers.size()}},
      num_paths);
  // Must precede the loop, because path_runner indexes these containers by path without a bounds
  // check.
  if (!short_container.empty()) {
    logger.error(short_container);
    return 70;
  }

  // The names follow the row order of the draw matrices: two log densities, then the constrained
  // values. The header is already out when a later step returns 70.
  std::vector<std::string> names{"lp_approx__", "lp__"};
  model.constrained_param_names(names, true, true);
  parameter_writer(names);

  const std::size_t paths = static_cast<std::size_t>(std::max(num_paths, 0));
  // Sized up front so that each path assigns to its own slot.
  std::vector<Eigen::ArrayXd> path_ratios(paths);
  std::vector<Eigen::MatrixXd> path_draws(paths);
  std::atomic<std::uint64_t> lp_calls{0};
  if (num_paths > 0) {
    const internal::shared_path_settings settings{
        init_radius, history_size, init_alpha, tol_obj, tol_rel_obj,
        tol_grad, tol_rel_grad, tol_param, num_iterations, num_elbo_draws,
        num_draws, save_iterations, refresh, calculate_lp};
    const internal::path_runner<Model, InitContexts, InitWriters,
                                ParamWriter, DiagnosticWriter>
        run_path(model, inits, random_seed, first_path_number, settings,
                 interrupt, logger, init_writers, path_parameter_writers,
                 path_diagnostic_writers, path_ratios, path_draws, lp_calls);
    // A path that reports failure through its result code costs only itself, but an exception ends
    // the whole run, and the draws of paths already finished are discarded.
    try {
      util::run_one_at_a_time(paths, run_path);
    } catch (const std::exception& e) {
      logger.error(e.what());
      return 70;
    }
  }

  // Pointers avoid copying the matrices; the slot vectors must not be resized while these are in
  // use.
  std::vector<const Eigen::ArrayXd*> ratios;
  std::vector<const Eigen::MatrixXd*> draws;
  for (std::size_t i = 0; i < paths; ++i) {
    if (path_ratios[i].size() > 0) ratios.push_back(&path_ratios[i]);
    if (path_draws[i].size() > 0) draws.push_back(&path_draws[i]);
  }
  const double paths_time = util::elapsed_seconds(start, clock::now());
  const auto resampling_start = clock::now();
  // Also reached when num_paths is 0 or less. The return protects draws.front() below.
  if (draws.empty()) {
    logger.info("No pathfinders ran successfully");
    return 70;
  }
  // Counts successful paths only, as path_runner adds nothing for a failed one.
  if (refresh != 0)
    logger.info("Total log probability function evaluations:"
                + std::to_string(lp_calls.load()));

  Eigen::Index num_pooled = 0;
  for (const Eigen::MatrixXd* d : draws) num_pooled += d->cols();
  Eigen::MatrixXd pooled(draws.front()->rows(), num_pooled);
  Eigen::Index column = 0;
  // Paths with 100 and 50 columns fill columns 0-99 and 100-149.
  for (const Eigen::MatrixXd* d : draws) {
    pooled.middleCols(column, d->cols()) = *d;
    column += d->cols();
  }

  if (psis_resample && calculate_lp) {
    Eigen::ArrayXd pooled_ratios(num_pooled);
    Eigen::Index position = 0;
    for (const Eigen::ArrayXd* r : ratios) {
      pooled_ratios.segment(position, r->size()) = *r;
      position += r->size();
    }
    const double s = static_cast<double>(num_pooled);
    // The tail is a fifth of the pool up to 225 draws and 3 * sqrt(s) beyond, truncated: 100 draws
    // give min(30, 20) = 20, and 4000 give min(189.7, 800) = 189.
    const long tail_len
        = static_cast<long>(std::min(3 * std::sqrt(s), 0.2 * s));
    const Eigen::ArrayXd weights
        = psis::psis_weights(pooled_ratios, tail_len, logger);
    boost::random::mixmax rng
        = util::make_chain_rng(random_seed, first_path_number);
    // An alias table over the unnormalised weights: each draw costs one
    // index draw.
    boost::random::discrete_distribution<Eigen::Index, double> resample(
        weights.data(), weights.data() + weights.size());
    // Picks are independent, so a heavily weighted column can be written several times; a
    // num_psis_draws of 0 or less writes no rows.
    for (int i = 0; i < num_psis_draws; ++i)
      parameter_writer(pooled.middleCols(resample(rng), 1));
    const double resampling_time
        = util::elapsed_seconds(resampling_start, clock::now());
    // 14 spaces match the width of "Elapsed Time: ", which lines up the three figures.
    const std::string indent(14, ' ');
    parameter_writer();
    parameter_writer("Elapsed Time: " + internal::fixed_text(paths_time)
                     + " seconds" + " (Pathfinders)");
    parameter_writer(indent + internal::fixed_text(resampling_time)
                     + " seconds (PSIS)");
    parameter_writer(indent + internal::fixed_text(paths_time + resampling_time)
                     + " seconds (Total)");
  } else {
    parameter_writer(pooled);
    parameter_writer();
    parameter_writer("Elapsed Time: " + internal::fixed_text(paths_time)
                     + " seconds" + " (Total)");
  }
  parameter_writer();
  return 0;
}

}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
