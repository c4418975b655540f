#ifndef VELK_SERVICES_PSIS_PSIS_SMOOTH_TAIL_HPP
#define VELK_SERVICES_PSIS_PSIS_SMOOTH_TAIL_HPP

#include <velk/services/psis/gpdfit.hpp>

#include <Eigen/Core>

#include <cmath>
#include <utility>

namespace velk {
namespace services {
namespace psis {
namespace internal {

// Replaces the ascending log tail by the log expected order statistics of
// a generalized Pareto distribution fitted to its exceedances over
// exp(cutoff): the quantiles at (i - 0.5) / n, shifted back by exp(cutoff).
// Returns the smoothed tail and the fitted shape k; an infinite k returns
// the tail unchanged.
template <typename Block>
std::pair<Eigen::ArrayXd, double> psis_smooth_tail(const Block& tail,
                                                   double cutoff) {
  const Eigen::Index n = tail.size();
  const double exp_cutoff = std::exp(cutoff);
  const Eigen::ArrayXd exceedances = tail.exp() - exp_cutoff;
  const std::pair<double, double> fit = gpdfit(exceedances, 30);
  const double sigma = fit.first;
  const double k = fit.second;
  if (std::isinf(k)) return {Eigen::ArrayXd(tail), k};

  Eigen::ArrayXd smoothed(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double p = (i + 0.5) / static_cast<double>(n);
    // Quantile sigma / k * ((1 - p)^-k - 1), written to keep precision for
    // small k and p.
    smoothed.coeffRef(i) = std::log(
        std::expm1(std::log1p(-p) * (-k)) * sigma / k + exp_cutoff);
  }
  return {std::move(smoothed), k};
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk

#endif
