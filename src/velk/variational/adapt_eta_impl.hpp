#ifndef VELK_VARIATIONAL_ADAPT_ETA_IMPL_HPP
#define VELK_VARIATIONAL_ADAPT_ETA_IMPL_HPP

#include <velk/math/err/check_positive.hpp>
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/variational/adaptive_step.hpp>
#include <velk/variational/advi.hpp>
#include <velk/variational/print_progress.hpp>

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace velk {
namespace variational {

// Trial ascents from the initial family with each step size, largest
// first. The search stops at the first trial whose ELBO falls below the
// previous trial's while that one rose above the initial ELBO, and returns
// the previous step size. A failed gradient estimate counts as a zero
// gradient, a failed ELBO estimate after a trial as the lowest ELBO.
template <class Model, class Q, class BaseRNG>
double advi<Model, Q, BaseRNG>::adapt_eta(Q& variational,
                                          int adapt_iterations,
                                          callbacks::logger& logger) const {
  static const char* function = "velk::variational::advi::adapt_eta";
  math::check_positive(function, "Number of adaptation iterations",
                       adapt_iterations);
  logger.info("Begin eta adaptation.");

  static constexpr double eta_sequence[] = {100, 10, 1, 0.1, 0.01};
  static constexpr int n_trials = 5;

  double elbo_init;
  try {
    elbo_init = calc_ELBO(variational, logger);
  } catch (const std::domain_error&) {
    math::throw_domain_error(
        function,
        "Cannot compute ELBO using the initial variational distribution.", "",
        "Your model may be either severely ill-conditioned or misspecified.");
  }

  Q elbo_grad(model.num_params_r());
  Q squared_grad_avg(model.num_params_r());
  double elbo_best = -std::numeric_limits<double>::max();
  double eta_best = 0.0;
  // 64-bit: 5 * adapt_iterations, and 100 times the counter, exceed int
  // for long adaptations.
  const std::int64_t iterations = adapt_iterations;
  const std::int64_t total = n_trials * iterations;

  for (int k = 0; k < n_trials; ++k) {
    const double eta = eta_sequence[k];
    for (int t = 1; t <= adapt_iterations; ++t) {
      print_progress(k * iterations + t, 0, total, iterations, true, "", "",
                     logger);
      try {
        calc_ELBO_grad(variational, elbo_grad, logger);
      } catch (const std::domain_error&) {
        elbo_grad.set_to_zero();
      }
      internal::adaptive_step(variational, elbo_grad, squared_grad_avg, eta,
                              t);
    }

    double elbo;
    try {
      elbo = calc_ELBO(variational, logger);
    } catch (const std::domain_error&) {
      elbo = -std::numeric_limits<double>::max();
    }

    bool done = false;
    if (elbo < elbo_best && elbo_best > elbo_init) {
      std::stringstream ss;
      ss << "Success!"
         << " Found best value [eta = " << eta_best << "]"
         << (k < n_trials - 1 ? " earlier than expected." : ".");
      logger.info(ss);
      logger.info("");
      done = true;
    } else if (k < n_trials - 1) {
      elbo_best = elbo;
      eta_best = eta;
      squared_grad_avg.set_to_zero();
    } else if (elbo > elbo_init) {
      eta_best = 0.01;
      std::stringstream ss;
      ss << "Success!"
         << " Found best value [eta = " << eta_best << "].";
      logger.info(ss);
      logger.info("");
      done = true;
    } else {
      math::throw_domain_error(
          function, "All proposed step-sizes", "",
          "failed. Your model may be either severely ill-conditioned or "
          "misspecified.");
    }

    variational = Q(init_params);
    if (done) break;
  }
  return eta_best;
}

}  // namespace variational
}  // namespace velk

#endif
