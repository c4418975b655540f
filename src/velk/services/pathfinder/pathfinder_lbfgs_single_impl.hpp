/*
 * Runs one Pathfinder path: it takes L-BFGS steps on the negated log density, builds a normal
 * approximation at each new iterate and keeps the one with the highest ELBO estimate. Each step's
 * differences enter a bounded history, which feeds the approximation together with a diagonal
 * inverse-Hessian estimate. The loop ends once the optimizer returns a nonzero code, and draws
 * from the best approximation then go to the parameter writer. Failures that the path handles
 * itself are logged and come back as code 70 with empty draws. The public function reduces the
 * result to its code unless samples were asked for.
 */
#ifndef VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_SINGLE_IMPL_HPP
#define VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_SINGLE_IMPL_HPP

#include <velk/math/err/check_positive.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/services/pathfinder/diagonal_inverse_hessian.hpp>
#include <velk/services/pathfinder/elbo_est.hpp>
#include <velk/services/pathfinder/final_draws.hpp>
#include <velk/services/pathfinder/fixed_text.hpp>
#include <velk/services/pathfinder/iteration_record.hpp>
#include <velk/services/pathfinder/json_record_guard.hpp>
#include <velk/services/pathfinder/path_optimizer.hpp>
#include <velk/services/pathfinder/pathfinder_impl.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>
#include <velk/services/pathfinder/progress_row.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <boost/circular_buffer.hpp>
#include <boost/random/mixmax.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The density Pathfinder judges its approximations by: every constant
// term and the log-Jacobian of the constraining transforms.
template <typename Model>
struct log_density_jacobian {
  // Held by reference, so the functor must not outlive the model.
  const Model& model;
  double operator()(Eigen::VectorXd& x, std::ostream& msgs) const {
    return model.log_prob_jacobian(x, &msgs);
  }
};

// The objective's evaluation count of an optimizer.
template <typename Optimizer>
std::size_t objective_evaluations(const Optimizer& lbfgs) {
  return static_cast<std::size_t>(lbfgs.objective().evaluations());
}

// Code 70 with empty ratios and draws; the evaluation count is still passed on, so the work done
// before the failure stays visible to the caller.
inline path_result_t failed_path(std::size_t evaluations) {
  return path_result_t(70, Eigen::ArrayXd(), Eigen::MatrixXd(), evaluations);
}

// Logs the text the optimizer's objective wrote, if any, and empties the
// stream for the next iteration.
inline void log_and_clear(callbacks::logger& logger,
                          std::stringstream& messages) {
  // The put position of an untouched or freshly emptied stream is 0, so silent iterations log
  // nothing. Replacing the text does not reset the stream's state flags, hence the separate
  // clear().
  if (messages.tellp() > 0) {
    logger.info(messages);
    messages.str(std::string());
    messages.clear();
  }
}

// The last `capacity` steps s and objective-gradient changes y of a
// path's L-BFGS run, oldest first, and the iterate and gradient the next
// step starts from.
struct path_history {
  // Both buffers have the same capacity and are pushed together, so s[i] and y[i] belong to the
  // same step.
  boost::circular_buffer<Eigen::VectorXd> s, y;
  Eigen::VectorXd prev_point, prev_gradient;

  path_history(std::size_t capacity, const Eigen::VectorXd& x0,
               const Eigen::VectorXd& g0)
      : s(capacity), y(capacity), prev_point(x0), prev_gradient(g0) {}

  // The step to (x, g); a full history drops its oldest pair.
  void push(const Eigen::VectorXd& x, const Eigen::VectorXd& g) {
    // Both differences must be taken before prev_point and prev_gradient move on to the new
    // iterate; otherwise the stored pair would be zero.
    s.push_back(x - prev_point);
    y.push_back(g - prev_gradient);
    prev_point = x;
    prev_gradient = g;
  }

  // Columns 0 ... count - 1 of the two matrices receive the first count
  // pairs, oldest first.
  void copy_to(Eigen::MatrixXd& y_matrix, Eigen::MatrixXd& s_matrix,
               Eigen::Index count) const {
    // count must not exceed the number of stored pairs. Index 0 of a circular buffer is its oldest
    // entry, also after it has wrapped, so the columns come out in time order.
    for (Eigen::Index i = 0; i < count; ++i) {
      y_matrix.col(i) = y[static_cast<std::size_t>(i)];
      s_matrix.col(i) = s[static_cast<std::size_t>(i)];
    }
  }
};

// make(), which allocates one of the path's stores of history_size
// entries; for lack of memory it raises the history's allocation_error.
template <typename Make>
auto allocate_history(int history_size, Make&& make) {
  // Other exceptions than bad_alloc pass through unchanged.
  try {
    return make();
  } catch (const std::bad_alloc&) {
    optimization::throw_history_allocation_error(history_size);
  }
}

// Returns code 0 with the ratios and draws, or failed_path. An exception inside an iteration's
// approximation is rethrown when ReturnLpSamples is true and turned into code 70 otherwise;
// exceptions from outside the two try blocks reach the caller in both cases.
template <bool ReturnLpSamples, typename Model, typename DiagnosticWriter,
          typename ParamWriter>
path_result_t run_single_path(
    Model& model, const io::var_context& init, unsigned int random_seed,
    unsigned int path, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    int num_elbo_draws, int num_draws, bool save_iterations, int refresh,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, ParamWriter& parameter_writer,
    DiagnosticWriter& diagnostic_writer, bool calculate_lp) {
  using clock = std::chrono::steady_clock;
  // Taken before initialization, so the elapsed time reported at the end includes the search for a
  // starting point.
  const auto start = clock::now();
  // This one generator is passed to initialization, the ELBO estimates and the final draws in
  // turn, so reordering those calls, or adding another use between them, can change the results
  // for a given seed.
  boost::random::mixmax rng = util::make_chain_rng(random_seed, path);

  std::vector<double> x0;
  try {
    // The draw counts are checked before anything reaches the parameter writer, so a bad argument
    // leaves no header behind.
    math::check_positive("pathfinder_lbfgs_single", "num_elbo_draws",
                         num_elbo_draws);
    math::check_positive("pathfinder_lbfgs_single", "num_draws", num_draws);
    x0 = util::initialize<false>(model, init, rng, init_radius, false, logger,
                                 init_writer);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return failed_path(0);
  }

  std::stringstream lbfgs_ss;
  // The optimizer gets the stream its objective's messages go to; each iteration below copies that
  // text into its record and then logs and empties it.
  path_optimizer<Model> lbfgs = make_path_optimizer(
      model, x0, history_size, init_alpha, tol_obj, tol_rel_obj, tol_grad,
      tol_rel_grad, tol_param, num_iterations, lbfgs_ss);

  const std::string path_prefix = "Path [" + std::to_string(path) + "] :";
  if (refresh != 0)
    logger.info(path_prefix + "Initial log joint density = "
                + fixed_text(-lbfgs.current_f()));

  // The two log-density columns come first. The final size of names is also handed to the final
  // draw as its column count, so header and draws must be kept in step. The header goes out before
  // the loop, so a path that fails later has already written it.
  std::vector<std::string> names{"lp_approx__", "lp__"};
  model.constrained_param_names(names, true, true);
  parameter_writer(names);

  // The objective gradient at x0 is the negated log-density gradient that
  // the optimizer's construction evaluated.
  const std::size_t history_capacity = static_cast<std::size_t>(history_size);
  // Must be filled before the first step, while the optimizer still stands at x0, so that the
  // first pair is x1 - x0. Allocation happens outside the try blocks, so its error leaves as an
  // exception and not as code 70.
  path_history history = allocate_history(history_size, [&] {
    return path_history(history_capacity, lbfgs.current_x(),
                        lbfgs.current_gradient());
  });
  json_record_guard<DiagnosticWriter> json(diagnostic_writer,
                                           save_iterations);
  json.begin();
  write_start_record(json, history.prev_point, history.prev_gradient);

  const Eigen::Index n = history.prev_point.size();
  // The diagonal estimate starts as the identity and is carried from one iteration to the next.
  Eigen::VectorXd alpha = Eigen::VectorXd::Ones(n);
  elbo_est_t best_estimate;
  taylor_approx_t best_approx;
  // -1 means that no iteration has won yet; it is checked after the loop, before best_approx is
  // used.
  std::int64_t best_iteration = -1;
  std::size_t history_count = 0;
  // Starts with the evaluations made while constructing the optimizer; each iteration adds those
  // of its ELBO estimate, and the final draw adds its own.
  std::size_t evaluation_total = objective_evaluations(lbfgs);
  // The iteration's approximation overwrites the s matrix, not the history.
  const auto history_matrix = [&] {
    return Eigen::MatrixXd(n, static_cast<Eigen::Index>(history_capacity));
  };
  // Allocated once at full capacity and refilled from the history in each iteration; only the
  // first history_count columns are passed on.
  Eigen::MatrixXd y_matrix = allocate_history(history_size, history_matrix);
  Eigen::MatrixXd s_matrix = allocate_history(history_size, history_matrix);
  const log_density_jacobian<Model> log_density_fn{model};

  while (true) {
    std::stringstream progress;
    interrupt();
    const int code = lbfgs.step();
    const std::uint64_t k = lbfgs.iteration_number();
    const bool printed = progress_row_due(refresh, code, lbfgs.note(), k);
    if (printed) begin_progress_row(progress, path_prefix, lbfgs, k);
    // Counts this step's pair before it is pushed, because the record opened below needs the
    // number. With a capacity of 5 it runs 1, 2, 3, 4, 5, 5, and after the push it equals the
    // number of stored pairs.
    history_count = std::min(history_count + 1, history_capacity);
    // The push comes later, so the point and gradient recorded here are those the step started
    // from.
    begin_iteration_record(json, k, history.prev_point, history.prev_gradient,
                           history_count);
    // Remembered so that the catch block can tell whether this iteration's record is still open.
    const int record_depth = json.depth();

    // A failed line search gives no new pair, so this branch leaves before the history and alpha
    // are touched.
    if (code == optimization::line_search_failed) {
      if (printed) {
        // NaN fills the ELBO column because no approximation is made for this iteration.
        end_progress_row(progress, evaluation_total,
                         std::numeric_limits<double>::quiet_NaN(),
                         best_estimate.elbo, lbfgs.note());
        logger.info(progress);
      }
      // The record must take the messages before log_and_clear empties the stream.
      end_record_with_failed_step(json, lbfgs_ss.str());
      log_and_clear(logger, lbfgs_ss);
      json.end();
      const std::string text = "Optimization terminated with error: "
                               + lbfgs.get_code_string(code);
      // A failure this early leaves nothing to draw from. Later on, the approximations of earlier
      // iterations remain usable, so the loop ends with a warning and the best of them is taken.
      if (k <= 1) {
        logger.error(text
                     + " Optimization failed to start, pathfinder cannot be "
                       "run.");
        return failed_path(evaluation_total + objective_evaluations(lbfgs));
      }
      logger.warn(text
                  + " Velk will still attempt pathfinder but may fail or "
                    "produce incorrect results.");
      break;
    }

    try {
      const Eigen::VectorXd& x = lbfgs.current_x();
      const Eigen::VectorXd& g = lbfgs.current_gradient();
      history.push(x, g);
      // The pair stays in the history whether or not it updates alpha.
      update_diagonal_inverse_hessian(alpha, history.s.back(),
                                      history.y.back());
      const Eigen::Index m = static_cast<Eigen::Index>(history_count);
      history.copy_to(y_matrix, s_matrix, m);
      std::pair<elbo_est_t, taylor_approx_t> result = pathfinder_impl(
          rng, log_density_fn, alpha, x, g, y_matrix.leftCols(m),
          s_matrix.leftCols(m), static_cast<std::uint64_t>(num_elbo_draws),
          path_prefix + "Iter: [" + std::to_string(k) + "] ", logger);
      elbo_est_t& estimate = result.first;
      // Added before the row is finished, so the printed count includes this iteration's estimate.
      evaluation_total += estimate.eval_count;
      if (printed) {
        end_progress_row(progress, evaluation_total, estimate.elbo,
                         best_estimate.elbo, lbfgs.note());
        logger.info(progress);
      }
      // Has to come before the block below, which may move result.second away.
      end_record_with_approximation(json, result.second, lbfgs_ss.str());
      log_and_clear(logger, lbfgs_ss);

      // Strictly greater: a tie keeps the earlier iteration, a NaN never
      // wins.
      if (estimate.elbo > best_estimate.elbo) {
        best_estimate = std::move(estimate);
        best_approx = std::move(result.second);
        best_iteration = static_cast<std::int64_t>(k);
      }
    } catch (const std::exception& e) {
      // The record is still open unless the failure came after its
      // success ending was written.
      if (json.depth() == record_depth)
        end_record_with_error(json, lbfgs_ss.str(), e.what());
      log_and_clear(logger, lbfgs_ss);
      // By now the record is closed and the messages are logged, so a rethrow loses neither.
      if (ReturnLpSamples) throw;
      logger.error(e.what());
      return failed_path(evaluation_total);
    }

    // Tested only after the approximation, so the iterate on which the optimizer stops also
    // competes for the best ELBO.
    if (code != 0) {
      json.end();
      break;
    }
  }

  // Reached with -1 when no estimate beat the initial one, for example when they were all NaN.
  if (best_iteration == -1) {
    logger.error(path_prefix
                 + "Failure: None of the LBFGS iterations completed "
                   "successfully");
    return failed_path(evaluation_total);
  }
  if (refresh != 0)
    logger.info(path_prefix + "Best Iter: [" + std::to_string(best_iteration)
                + "] ELBO (" + fixed_text(best_estimate.elbo) + ")"
                + " evaluations: (" + std::to_string(evaluation_total) + ")");

  final_draws_t draws = draw_from_best_approximation(
      model, log_density_fn, rng, best_estimate, best_approx, num_draws,
      static_cast<Eigen::Index>(names.size()), path_prefix, logger,
      calculate_lp);
  evaluation_total += draws.evaluations;

  // The draws must be written before the return statement moves them into the result.
  parameter_writer(draws.output);
  parameter_writer();
  // Whole milliseconds divided by a double: 1234 ms gives 1.234 seconds.
  const double elapsed
      = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now()
                                                              - start)
            .count()
        / 1000.0;
  parameter_writer("Elapsed Time: " + fixed_text(elapsed)
                   + " seconds (Pathfinder)");
  parameter_writer();
  return path_result_t(0, std::move(draws.lp_ratios), std::move(draws.output),
                       evaluation_total);
}

}  // namespace internal

// Runs the path and returns the whole result tuple when ReturnLpSamples is true, otherwise its
// first element, the return code (0 or 70).
template <bool ReturnLpSamples, typename Model, typename DiagnosticWriter,
          typename ParamWriter>
single_path_return_t<ReturnLpSamples> pathfinder_lbfgs_single(
    Model& model, const io::var_context& init, unsigned int random_seed,
    unsigned int path, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    int num_elbo_draws, int num_draws, bool save_iterations, int refresh,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, ParamWriter& parameter_writer,
    DiagnosticWriter& diagnostic_writer, bool calculate_lp) {
  path_result_t result = internal::run_single_path<ReturnLpSamples>(
      model, init, random_seed, path, init_radius, history_size, init_alpha,
      tol_obj, tol_rel_obj, tol_grad, tol_rel_grad, tol_param, num_iterations,
      num_elbo_draws, num_draws, save_iterations, refresh, interrupt, logger,
      init_writer, parameter_writer, diagnostic_writer, calculate_lp);
  // The two branches return different types, so the unused one has to be discarded at compile
  // time.
  if constexpr (ReturnLpSamples)
    return result;
  else
    return std::get<0>(result);
}

}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
