/*
 * Searches for a starting point by trial: each pass builds a candidate, evaluates the log density
 * there, then the gradient, and the first candidate to pass both is returned. The flags gathered
 * from the parameter names before the loop decide the number of passes, how a candidate is built
 * and, at the end, which failure text is logged. What the model prints while being evaluated is
 * collected in one stream per stage and logged ahead of the verdict on that stage, so the log
 * reads from cause to outcome.
 */
#include <velk/services/util/initialize.hpp>

#include <velk/io/chained_var_context.hpp>
#include <velk/model/random_var_context.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velk {
namespace services {
namespace util {

namespace {

// Both infinities and NaN fail.
bool is_finite(double x) {
  // fabs folds both infinities into one that exceeds the largest double, and a comparison with NaN
  // is false.
  return std::fabs(x) <= std::numeric_limits<double>::max();
}

void log_if_any(callbacks::logger& logger, const std::stringstream& msg) {
  if (!msg.str().empty()) logger.info(msg);
}

// A point whose density or gradient is not finite.
void log_rejection(callbacks::logger& logger, const std::string& reason) {
  logger.warn("Rejecting initial value:");
  logger.warn(reason);
  logger.warn("  Velk can't start sampling from this initial value.");
}

template <bool jacobian>
double log_density(model::model_base& model, std::vector<double>& x,
                   std::vector<int>& ints, std::ostream* msgs) {
  if (jacobian) return model.log_prob_jacobian(x, ints, msgs);
  return model.log_prob(x, ints, msgs);
}

[[noreturn]] void throw_bad_radius(double init_radius) {
  std::stringstream msg;
  msg << "Initial radius is " << init_radius
      << ", but must be finite and non-negative.";
  throw std::domain_error(msg.str());
}

void log_timing(callbacks::logger& logger, double seconds) {
  logger.info("");
  std::stringstream took;
  took << "Gradient evaluation took " << seconds << " seconds";
  logger.info(took);
  std::stringstream estimate;
  estimate << "1000 transitions using 10 leapfrog steps"
           << " per transition would take"
           << " " << seconds * 10000 << " seconds.";
  logger.info(estimate);
  logger.info("Adjust your expectations accordingly!");
  logger.info("");
  logger.info("");
}

// The error lines after the last rejected attempt, by what the user gave.
void log_failure(callbacks::logger& logger, bool fully_given, bool any_given,
                 double init_radius, int attempts) {
  logger.info("");
  // Tested first because full input sets any_given as well; the other order would report it as
  // partial.
  if (fully_given) {
    logger.error("User-specified initialization failed.");
    logger.error(
        " Try specifying new initial values, using partially specialized "
        "initialization, reducing the range of constrained values, or "
        "reparameterizing the model.");
  } else if (any_given) {
    std::stringstream msg;
    msg << "Partial user-specified initialization failed. Initialization of "
           "non user specified parameters between (-"
        << init_radius << ", " << init_radius << ") failed after"
        << " " << attempts << " attempts. ";
    logger.error(msg);
    logger.error(
        " Try specifying full initial values, reducing the range of "
        "constrained values, or reparameterizing the model.");
  } else if (init_radius != 0) {
    std::stringstream msg;
    msg << "Initialization between (-" << init_radius << ", " << init_radius
        << ") failed after"
        << " " << attempts << " attempts. ";
    logger.error(msg);
    logger.error(
        " Try specifying initial values, reducing ranges of constrained "
        "values, or reparameterizing the model.");
  } else {
    logger.error("Initial values of 0 failed to initialize.");
    logger.error(
        " Try specifying new initial values, using partially specialized "
        "initialization, reducing the range of constrained values, or "
        "reparameterizing the model.");
  }
}

}  // namespace

// The negated comparison in the radius check refuses NaN too, and it runs before rng is touched,
// so a refused call leaves the generator as it was.
template <bool jacobian>
std::vector<double> initialize(model::model_base& model,
                               const io::var_context& init,
                               boost::random::mixmax& rng, double init_radius,
                               bool print_timing, callbacks::logger& logger,
                               callbacks::writer& init_writer) {
  // A radius without a uniform distribution would reject every attempt
  // alike, even values the user gave in full.
  if (!(init_radius >= 0 && is_finite(init_radius)))
    throw_bad_radius(init_radius);

  std::vector<std::string> param_names;
  model.get_param_names(param_names, false, false);
  bool fully_given = true;
  bool any_given = false;
  // With one of two parameters given, fully_given ends false and any_given true. A model without
  // parameters leaves the starting values, which count as fully given and allow a single attempt.
  for (const std::string& name : param_names) {
    const bool given = init.contains_r(name);
    fully_given = fully_given && given;
    any_given = any_given || given;
  }
  const bool zero_start = init_radius == 0.0;
  // A full set of user values or a zero radius yields the same point on each pass, so a second
  // attempt could only repeat the first.
  const int attempts = fully_given || zero_start ? 1 : 100;

  std::vector<double> candidate;
  std::vector<int> ints;
  std::vector<double> gradient;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::stringstream msg;
    double lp = 0;
    try {
      // Built even when init supplies everything: with a nonzero radius the draw advances rng, so
      // skipping it would shift the later draws and change the results for a given seed.
      io::random_var_context random_context(model, rng, init_radius,
                                            zero_start);
      if (any_given) {
        io::chained_var_context context(init, random_context);
        model.transform_inits(context, ints, candidate, &msg);
      } else {
        candidate = random_context.unconstrained_draw();
      }
      // Drops what transform_inits printed once it has succeeded; had it thrown, the text would
      // still be there for the handlers below to log.
      msg.str("");
      lp = log_density<jacobian>(model, candidate, ints, &msg);
    } catch (const std::domain_error& e) {
      // Caught ahead of std::exception, its base class, since only this type lets the loop go on
      // to another attempt.
      log_if_any(logger, msg);
      logger.warn("Rejecting initial value:");
      logger.warn(
          "  Error evaluating the log probability at the initial value.");
      logger.warn(e.what());
      continue;
    } catch (const std::exception&) {
      log_if_any(logger, msg);
      logger.error(
          "Unrecoverable error evaluating the log probability at the initial "
          "value.");
      throw;
    }
    log_if_any(logger, msg);
    if (!is_finite(lp)) {
      log_rejection(logger,
                    "  Log probability evaluates to log(0), i.e. negative "
                    "infinity.");
      continue;
    }

    std::stringstream grad_msg;
    // The clock brackets the gradient call alone; logging its messages waits until stop is taken.
    const auto start = std::chrono::steady_clock::now();
    try {
      model::log_prob_grad<true, jacobian>(model, candidate, ints, gradient,
                                           &grad_msg);
    } catch (const std::exception& e) {
      // Unlike in the density step, a std::domain_error ends the search here as well.
      log_if_any(logger, grad_msg);
      logger.error(e.what());
      throw;
    }
    const auto stop = std::chrono::steady_clock::now();
    log_if_any(logger, grad_msg);

    double gradient_sum = 0;
    for (double g : gradient) gradient_sum += g;
    // One sum stands for the whole vector: a NaN or infinity in any component survives addition,
    // and infinities of opposite sign give NaN. An empty gradient sums to 0 and passes.
    if (!is_finite(gradient_sum)) {
      log_rejection(logger,
                    "  Gradient evaluated at the initial value is not "
                    "finite.");
      continue;
    }

    if (print_timing) {
      const auto micros =
          std::chrono::duration_cast<std::chrono::microseconds>(stop - start)
              .count();
      log_timing(logger, micros / 1000000.0);
    }
    init_writer(candidate);
    return candidate;
  }

  log_failure(logger, fully_given, any_given, init_radius, attempts);
  throw std::domain_error("Initialization failed.");
}

// The template body is visible only in this source file, so callers link against these two
// instantiations, one for each value of the flag.
template std::vector<double> initialize<true>(model::model_base&,
                                              const io::var_context&,
                                              boost::random::mixmax&, double,
                                              bool, callbacks::logger&,
                                              callbacks::writer&);
template std::vector<double> initialize<false>(model::model_base&,
                                               const io::var_context&,
                                               boost::random::mixmax&, double,
                                               bool, callbacks::logger&,
                                               callbacks::writer&);

}  // namespace util
}  // namespace services
}  // namespace velk
