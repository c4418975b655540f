/*
 * Runs the optimisation loop of advi: each iteration estimates the ELBO gradient and lets
 * adaptive_step move the variational parameters in place. At multiples of eval_elbo it also
 * evaluates the ELBO, records the relative change in a sliding window, and logs the window's mean
 * and median. The loop ends when either statistic falls below tol_rel_obj or when max_iterations
 * is reached, and the caller finds the result in variational.
 */
#ifndef VELK_VARIATIONAL_STOCHASTIC_GRADIENT_ASCENT_IMPL_HPP
#define VELK_VARIATIONAL_STOCHASTIC_GRADIENT_ASCENT_IMPL_HPP

#include <velk/math/err/check_positive.hpp>
#include <velk/variational/adaptive_step.hpp>
#include <velk/variational/advi.hpp>

#include <boost/circular_buffer.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <vector>

namespace velk {
namespace variational {

template <class Model, class Q, class BaseRNG>
void advi<Model, Q, BaseRNG>::stochastic_gradient_ascent(
    Q& variational, double eta, double tol_rel_obj, int max_iterations,
    callbacks::logger& logger, callbacks::writer& diagnostic_writer) const {
  static const char* function =
      "velk::variational::advi::stochastic_gradient_ascent";
  math::check_positive(function, "Eta stepsize", eta);
  math::check_positive(function, "Relative objective function tolerance",
                       tol_rel_obj);
  math::check_positive(function, "Maximum iterations", max_iterations);

  Q elbo_grad(model.num_params_r());
  // Lives outside the loop because adaptive_step carries its running averages from one iteration
  // to the next.
  Q squared_grad_avg(model.num_params_r());

  // The convergence tests look at the relative ELBO changes of the last
  // tenth of the possible ELBO evaluations, at least two.
  const double window_evaluations =
      (0.1 * static_cast<double>(max_iterations))
      / static_cast<double>(eval_elbo);
  // With 10000 iterations and an evaluation at each 100th, the window holds 10 changes; with 1000
  // iterations the quotient is 1 and the minimum of 2 applies.
  const int window_size = window_evaluations < 2.0
                              ? 2
                              : static_cast<int>(window_evaluations);
  boost::circular_buffer<double> rel_change_window(window_size);
  // Grows with the window rather than being reserved for its whole size,
  // which a large iteration count makes gigabytes.
  std::vector<double> window_copy;
  std::vector<double> diagnostic_row(3);

  logger.info("Begin stochastic gradient ascent.");
  logger.info(
      "  iter             ELBO   delta_ELBO_mean   delta_ELBO_med   notes ");
  const auto start = std::chrono::steady_clock::now();

  // Starting from 0 makes the first relative change |0 - elbo| / |elbo| = 1 for a finite nonzero
  // ELBO, so a single evaluation does not look converged under a tolerance below 1.
  double elbo_prev = 0.0;
  double elbo_best = std::numeric_limits<double>::lowest();
  // 64-bit, so that 10 * eval_elbo cannot overflow.
  const long long divergence_after = 10LL * eval_elbo;
  for (int t = 1;; ++t) {
    calc_ELBO_grad(variational, elbo_grad, logger);
    internal::adaptive_step(variational, elbo_grad, squared_grad_avg, eta, t);

    bool converged = false;
    if (t % eval_elbo == 0) {
      const double elbo = calc_ELBO(variational, logger);
      if (elbo > elbo_best) elbo_best = elbo;
      const double rel_change = std::fabs((elbo_prev - elbo) / elbo);
      elbo_prev = elbo;
      // A full circular buffer drops its oldest change here.
      rel_change_window.push_back(rel_change);

      double sum = 0.0;
      for (double r : rel_change_window) sum += r;
      const double mean_change =
          sum / static_cast<double>(rel_change_window.size());
      // nth_element reorders its input, so it works on a copy and the window keeps its time order.
      window_copy.assign(rel_change_window.begin(), rel_change_window.end());
      const auto middle = window_copy.begin() + window_copy.size() / 2;
      // NaN (the change at an ELBO of exactly 0) ranks above every number,
      // which keeps the selection's ordering strict and weak.
      std::nth_element(window_copy.begin(), middle, window_copy.end(),
                       [](double a, double b) {
                         return a < b || (std::isnan(b) && !std::isnan(a));
                       });
      // For an even count this is the upper of the two middle values: changes 0.001 and 1 give a
      // median of 1 and a mean of 0.5005.
      const double median_change = *middle;

      std::stringstream row;
      row << "  " << std::setw(4) << t << "  " << std::fixed
          << std::setprecision(3) << std::setw(15) << elbo << "  "
          << std::setw(16) << mean_change << "  " << std::setw(15)
          << median_change;

      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      // The row holds iteration, elapsed seconds and ELBO, in that order; 1234 ms is written as
      // 1.234.
      diagnostic_row[0] = static_cast<double>(t);
      diagnostic_row[1] = static_cast<double>(elapsed.count()) / 1000.0;
      diagnostic_row[2] = elbo;
      diagnostic_writer(diagnostic_row);

      if (mean_change < tol_rel_obj) {
        row << "   MEAN ELBO CONVERGED";
        converged = true;
      }
      if (median_change < tol_rel_obj) {
        row << "   MEDIAN ELBO CONVERGED";
        converged = true;
      }
      // The warning does not stop the loop. With eval_elbo at 100 it can first appear at iteration
      // 1100, once the large early changes have had time to fade.
      if (t > divergence_after && (median_change > 0.5 || mean_change > 0.5))
        row << "   MAY BE DIVERGING... INSPECT ELBO";
      logger.info(row);

      // A best ELBO of -100 against a final -106 differs by 6 / 106, about 0.057, and triggers the
      // note; a final -104 gives 0.038 and does not.
      if (converged && std::fabs((elbo_best - elbo) / elbo) > 0.05) {
        logger.info(
            "Informational Message: The ELBO at a previous iteration is "
            "larger than the ELBO upon convergence!");
        logger.info(
            "This variational approximation may not have converged to a "
            "good optimum.");
      }
    }

    // Tested before converged, so an ascent that converges on its last permitted iteration logs
    // these messages too. Reaching the limit is a normal return, not an error.
    if (t == max_iterations) {
      logger.info(
          "Informational Message: The maximum number of iterations is "
          "reached! The algorithm may not have converged.");
      logger.info(
          "This variational approximation is not guaranteed to be "
          "meaningful.");
      return;
    }
    if (converged) return;
  }
}

}  // namespace variational
}  // namespace velk

#endif
