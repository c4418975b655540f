#ifndef VELK_SERVICES_PSIS_PSIS_WEIGHTS_HPP
#define VELK_SERVICES_PSIS_PSIS_WEIGHTS_HPP

#include <velk/services/psis/largest_n_elements.hpp>
#include <velk/services/psis/psis_smooth_tail.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace velk {
namespace services {
namespace psis {
namespace internal {

[[noreturn]] void throw_bad_psis_arguments(long num_ratios, long tail_len);

// The warning for too few finite ratios to fit a tail of tail_len values
// above a cutoff.
std::string too_few_finite_ratios_warning(long num_finite, long num_ratios,
                                          long tail_len);

// The warning for a fitted shape k above 0.7, or "" when none is due (k at
// most 0.7, or NaN).
std::string pareto_k_warning(double k);

}  // namespace internal

// Pareto-smoothed importance weights (Vehtari, Gelman and Gabry) of the
// log importance ratios: with s = r - max r, the tail_len largest s are
// replaced by the expected order statistics of a generalized Pareto fit to
// their exceedances over the next largest, when tail_len > 4. Weights are
// exp(min(s, 0)), unnormalised, so the largest unsmoothed weight is 1.
// A ratio of -inf (a draw the model rejected) gets weight 0 and a NaN ratio
// weight 1; neither takes part in the fit, nor in the maximum while any
// ratio is finite (every ratio -inf gives every weight 1). Smoothing needs
// tail_len + 1 finite ratios: with fewer, or a tail too flat to fit, the
// weights are left unsmoothed with a warning. Warns too when the fitted
// shape exceeds 0.7. Throws std::invalid_argument when there are no ratios
// or a tail of tail_len > 4 leaves no cutoff below it.
template <typename Array, typename Logger>
Eigen::ArrayXd psis_weights(const Array& log_ratios, long tail_len,
                            Logger& logger) {
  const long num_ratios = static_cast<long>(log_ratios.size());
  if (num_ratios == 0 || (tail_len > 4 && tail_len >= num_ratios))
    internal::throw_bad_psis_arguments(num_ratios, tail_len);
  const double max_ratio
      = log_ratios.template maxCoeff<Eigen::PropagateNumbers>();
  Eigen::ArrayXd shifted = log_ratios - max_ratio;

  if (tail_len > 4) {
    const std::pair<Eigen::ArrayXd, internal::index_array> largest
        = internal::largest_n_elements(shifted, tail_len + 1);
    const double cutoff = largest.first.coeff(0);
    const auto tail = largest.first.tail(tail_len);
    // Ten times the smallest normalised double.
    constexpr double min_spread = 2.2250738585072014e-307;
    const double spread = tail.coeff(tail_len - 1) - tail.coeff(0);
    if (!std::isfinite(cutoff)) {
      // The selection ranks NaN below -inf below every number, so a
      // non-finite cutoff means fewer than tail_len + 1 finite values; a fit
      // to such a tail gives NaN or finite quantiles to rejected draws.
      const long num_finite = static_cast<long>(shifted.isFinite().count());
      logger.warn(internal::too_few_finite_ratios_warning(
          num_finite, num_ratios, tail_len));
    } else if (spread <= min_spread) {
      char spread_text[64];
      std::snprintf(spread_text, sizeof(spread_text), "%f", spread);
      logger.warn(
          std::string("In PSIS Weight Calculation: Difference between the "
                      "tails is ")
          + spread_text
          + " which is too small for estimating the generalized pareto "
            "values. Returning non-pareto smoothed weights.");
    } else {
      const std::pair<Eigen::ArrayXd, double> smoothed
          = internal::psis_smooth_tail(tail, cutoff);
      for (long j = 0; j < tail_len; ++j)
        shifted.coeffRef(largest.second.coeff(1 + j))
            = smoothed.first.coeff(j);
      const std::string k_warning
          = internal::pareto_k_warning(smoothed.second);
      if (!k_warning.empty()) logger.warn(k_warning);
    }
  }
  // s < 0 is false for NaN, which gets weight 1 as a value of 0 does;
  // exp(-inf) is 0.
  return (shifted < 0).select(shifted.exp(), 1.0);
}

}  // namespace psis
}  // namespace services
}  // namespace velk

#endif
