/*
 * Climbs towards a mode of the log density by repeated damped Newton steps and hands the points to
 * the writer. One engine, one vector x and one running lp carry the state: initialization fills x,
 * each step moves it in place and returns its new lp, and rows are written from that pair. The
 * header goes out before any row, and rows other than the final one appear only when iterations
 * are saved.
 */
#include <velk/services/optimize/newton.hpp>

#include <velk/optimization/newton.hpp>
#include <velk/services/optimize/initial_point.hpp>
#include <velk/services/optimize/optimize_rows.hpp>
#include <velk/services/optimize/result_code.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <boost/random/mixmax.hpp>

#include <cmath>
#include <exception>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velk {
namespace services {
namespace optimize {

namespace {

// The log density with every constant, as the model reports it.
template <bool jacobian>
double initial_log_density(const model::model_base& model,
                           std::vector<double>& x, std::vector<int>& ints,
                           callbacks::logger& logger) {
  // Only std::domain_error is turned into a value; any other exception leaves the function.
  // Returning minus infinity lets the caller still log the start and write the header before a
  // step is tried.
  try {
    std::stringstream msgs;
    const double lp = jacobian ? model.log_prob_jacobian(x, ints, &msgs)
                               : model.log_prob(x, ints, &msgs);
    logger.info(msgs);
    return lp;
  } catch (const std::domain_error& e) {
    logger.info("");
    logger.info(
        "Informational Message: The current proposal is about to be "
        "rejected because of the following issue:");
    logger.info(e.what());
    logger.info(
        "If this warning occurs sporadically, such as for highly constrained "
        "variable types like covariance matrices, then the sampler is fine,");
    logger.info(
        "but if this warning occurs often then your model may be either "
        "severely ill-conditioned or misspecified.");
    return -std::numeric_limits<double>::infinity();
  }
}

void log_iteration(callbacks::logger& logger, int iteration, double lp,
                   double lp_prev) {
  std::stringstream line;
  // setw applies only to the next value, so the improvement is not padded. With lp_prev = -5 and
  // lp = -3.5 the line ends in "Improved by 1.5."; a step that lowers lp shows a negative number.
  line << "Iteration " << std::setw(2) << iteration << "."
       << " Log joint probability = " << std::setw(10) << lp
       << ". Improved by " << (lp - lp_prev) << ".";
  logger.info(line);
}

}  // namespace

template <typename Model, bool jacobian>
int newton(Model& model, const io::var_context& init,
           unsigned int random_seed, unsigned int chain, double init_radius,
           int num_iterations, bool save_iterations,
           callbacks::interrupt& interrupt, callbacks::logger& logger,
           callbacks::writer& init_writer,
           callbacks::writer& parameter_writer) {
  // Initialization and the rows share this engine, so what write_array draws for one row depends
  // on all that was drawn before it.
  boost::random::mixmax rng = util::make_chain_rng(random_seed, chain);
  std::vector<double> x;
  if (!internal::initial_point(model, init, rng, init_radius, logger,
                               init_writer, x))
    return cannot_start;
  std::vector<int> no_ints;

  double lp = initial_log_density<jacobian>(model, x, no_ints, logger);
  std::stringstream initial;
  initial << "Initial log joint probability = " << lp;
  logger.info(initial);

  internal::write_header(model, parameter_writer);
  // With num_iterations of zero or less no step is taken and the row after the loop reports the
  // start point. Keeping the start row inside this block stops it from being written twice in that
  // case.
  if (num_iterations > 0) {
    if (save_iterations)
      internal::write_row(model, rng, x, lp, logger, parameter_writer);
    double lp_prev = lp;
    // Both exits come before the row is written, so the last point is left to the write after the
    // loop. With save_iterations, num_iterations = 3 and no early convergence, the loop's block
    // writes the start, step 1 and step 2, and the final write adds step 3.
    for (int iteration = 1;; ++iteration) {
      interrupt();
      lp = optimization::damped_newton_step<jacobian>(model, x, no_ints);
      log_iteration(logger, iteration, lp, lp_prev);
      // A NaN change is not within the bound and goes on.
      if (std::fabs(lp - lp_prev) <= 1e-8) break;
      if (iteration == num_iterations) break;
      // Moved on only after the convergence test, which needs the lp from before the step.
      lp_prev = lp;
      if (save_iterations)
        internal::write_row(model, rng, x, lp, logger, parameter_writer);
    }
  }
  internal::write_row(model, rng, x, lp, logger, parameter_writer);
  return run_succeeded;
}

template int newton<model::model_base, false>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, bool, callbacks::interrupt&, callbacks::logger&,
    callbacks::writer&, callbacks::writer&);
template int newton<model::model_base, true>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, bool, callbacks::interrupt&, callbacks::logger&,
    callbacks::writer&, callbacks::writer&);

}  // namespace optimize
}  // namespace services
}  // namespace velk
