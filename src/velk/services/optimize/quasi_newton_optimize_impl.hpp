/*
 * Runs a quasi-Newton minimizer on the negative log density and turns its progress into log lines,
 * output rows and a result code. The optimizer owns the current point; the vector x holds the
 * start point and is refreshed from the optimizer just before a later row is written. Settings go
 * into the optimizer between its construction and the first step. Each pass of the loop then
 * checks for an interrupt, steps, logs and optionally writes a row, until the step returns a
 * nonzero code.
 */
#ifndef VELK_SERVICES_OPTIMIZE_QUASI_NEWTON_OPTIMIZE_IMPL_HPP
#define VELK_SERVICES_OPTIMIZE_QUASI_NEWTON_OPTIMIZE_IMPL_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/optimization/bfgs_line_search.hpp>
#include <velk/optimization/bfgs_update_hinv.hpp>
#include <velk/optimization/convergence_options.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/optimization/ls_options.hpp>
#include <velk/services/optimize/bfgs_progress.hpp>
#include <velk/services/optimize/initial_point.hpp>
#include <velk/services/optimize/optimize_rows.hpp>
#include <velk/services/optimize/result_code.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <Eigen/Core>
#include <boost/random/mixmax.hpp>

#include <cstdint>
#include <exception>
#include <sstream>
#include <vector>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

// Overload resolution on the rule type picks one of these two functions, so the template below can
// make the same call for either rule.
inline void set_history_size(optimization::LBFGSUpdate<>& rule, int size) {
  rule.set_history_size(size);
}
// This rule is given no history size; the empty body only lets the shared call compile.
inline void set_history_size(optimization::BFGSUpdate_HInv<>&, int) {}

// Rows are built from a std::vector while the optimizer holds an Eigen vector. assign also sets
// the size, so the old content of the target does not matter.
inline void copy_point(const Eigen::VectorXd& from, std::vector<double>& to) {
  to.assign(from.data(), from.data() + from.size());
}

// The procedure behind lbfgs and bfgs, which differ only in the update
// rule and in whether a failure to write the start row (with
// save_iterations) ends the run with run_failed or passes out as the
// exception.
template <bool jacobian, typename Rule, typename Model>
int quasi_newton_optimize(
    Model& model, const io::var_context& init, unsigned int random_seed,
    unsigned int chain, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    bool save_iterations, int refresh, bool catch_start_row_failure,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, callbacks::writer& parameter_writer) {
  boost::random::mixmax rng = util::make_chain_rng(random_seed, chain);
  std::vector<double> x;
  if (!initial_point(model, init, rng, init_radius, logger, init_writer, x))
    return cannot_start;

  // Collects the model's printed text and the objective's failure
  // messages; logged and emptied after each step.
  std::stringstream messages;
  const std::vector<int> no_ints;
  // The start point is evaluated here; a failure there is not caught.
  optimization::BFGSLineSearch<Model, Rule, double, Eigen::Dynamic, jacobian>
      optimizer(model, x, no_ints, optimization::LSOptions<>(),
                optimization::ConvergenceOptions<>(), Rule(), &messages);
  // The optimizer was constructed with default options, so the caller's settings have to be in
  // place before the first call of step().
  set_history_size(optimizer.update_rule, history_size);
  optimizer.ls_options.init_alpha = init_alpha;
  // The limit is stored unsigned, so num_iterations has to be nonnegative: -1 would convert to
  // 2^64 - 1.
  optimizer.conv_options.max_iterations =
      static_cast<std::uint64_t>(num_iterations);
  optimizer.conv_options.tol_param = tol_param;
  optimizer.conv_options.tol_obj = tol_obj;
  optimizer.conv_options.tol_rel_obj = tol_rel_obj;
  optimizer.conv_options.tol_grad = tol_grad;
  optimizer.conv_options.tol_rel_grad = tol_rel_grad;

  // The minimizer works on the negated log density, so the sign is turned back for every report:
  // an objective of 3.5 is an lp of -3.5.
  double lp = -optimizer.current_f();
  std::stringstream initial;
  initial << "Initial log joint probability = " << lp;
  logger.info(initial);

  write_header(model, parameter_writer);
  // x still holds the start point here, which is the point lp belongs to.
  if (save_iterations) {
    if (!catch_start_row_failure)
      write_row(model, rng, x, lp, logger, parameter_writer);
    else if (!try_write_row(model, rng, x, lp, logger, parameter_writer))
      return run_failed;
  }

  // Zero means that the run goes on; any other value from step() ends the loop and is explained by
  // log_termination.
  int code = 0;
  try {
    // The test comes last, so a step is attempted even when num_iterations is 0; the iteration
    // limit is left to the optimizer. An exception from the interrupt, the logger or the writer in
    // here also ends in run_failed if it derives from std::exception.
    do {
      interrupt();
      // The header test reads the iteration number before the step and the line test reads it
      // after, so the two see different numbers within one pass.
      if (header_due(optimizer.iteration_number(), refresh))
        log_progress_header(logger);
      code = optimizer.step();
      lp = -optimizer.current_f();
      if (line_due(optimizer.iteration_number(), refresh, code,
                   optimizer.note()))
        log_progress_line(logger, optimizer.iteration_number(), lp,
                          optimizer.last_step_norm(),
                          optimizer.current_gradient().norm(),
                          optimizer.step_length(),
                          optimizer.initial_step_length(),
                          optimizer.objective().evaluations(),
                          optimizer.note());
      // str("") drops the text and clear() resets the stream's state flags. Without the emptying,
      // each later step would log the old text again.
      if (!messages.str().empty()) {
        logger.info(messages);
        messages.str("");
        messages.clear();
      }
      // The last step gets its row here too, before the loop condition is tested. A run of 5 steps
      // therefore writes 6 rows, counting the start.
      if (save_iterations) {
        copy_point(optimizer.current_x(), x);
        write_row(model, rng, x, lp, logger, parameter_writer);
      }
    } while (code == 0);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return run_failed;
  }

  // With save_iterations the final point is already written, and a second row would duplicate it.
  // Otherwise x still holds the start point, so it must be refreshed before the only row is
  // written.
  if (!save_iterations) {
    copy_point(optimizer.current_x(), x);
    if (!try_write_row(model, rng, x, lp, logger, parameter_writer))
      return run_failed;
  }
  return log_termination(logger, code, optimizer.get_code_string(code));
}

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
