#ifndef VELK_SERVICES_PSIS_GPDFIT_HPP
#define VELK_SERVICES_PSIS_GPDFIT_HPP

#include <velk/services/psis/profile_loglikelihood.hpp>

#include <Eigen/Core>

#include <cmath>
#include <utility>

namespace velk {
namespace services {
namespace psis {
namespace internal {

// Generalized Pareto fit of Zhang and Stephens (2009) to the ascending
// exceedances x (at least 2 of them): the posterior mean of
// b = -k / sigma over a grid of min_grid_pts + floor(sqrt(N)) values
// placed by the quantiles of their prior, weighted by the profile
// likelihood. Returns (sigma, k), the shape then shrunk towards 0.5 as if
// by 10 prior observations at 0.5 (Vehtari et al.); sigma keeps the value
// of the unshrunk shape.
template <typename T>
std::pair<double, double> gpdfit(const T& x, long min_grid_pts = 30) {
  constexpr double prior = 3;
  const Eigen::Index n = x.size();
  const double dn = static_cast<double>(n);
  const Eigen::Index m = static_cast<Eigen::Index>(
      min_grid_pts + std::floor(std::sqrt(dn)));
  // First quartile of the exceedances, 1-based position floor(N/4 + 0.5).
  const Eigen::Index quartile
      = static_cast<Eigen::Index>(std::floor(dn / 4 + 0.5)) - 1;
  const double x_star = x.coeff(quartile);
  const double x_max = x.coeff(n - 1);

  Eigen::ArrayXd theta(m);
  for (Eigen::Index j = 0; j < m; ++j)
    theta.coeffRef(j)
        = 1 / x_max
          + (1 - std::sqrt(static_cast<double>(m) / (j + 0.5)))
                / (prior * x_star);

  const Eigen::ArrayXd log_lik = dn * profile_loglikelihood(theta, x);
  const double max_ll = log_lik.maxCoeff();
  // log-sum-exp; a non-finite maximum is the sum's log itself.
  const double lse = std::isfinite(max_ll)
                         ? max_ll + std::log((log_lik - max_ll).exp().sum())
                         : max_ll;
  const Eigen::ArrayXd weights = (log_lik - lse).exp();
  const double theta_hat = (theta * weights).sum();

  double sum = 0;
  for (Eigen::Index i = 0; i < n; ++i)
    sum += std::log1p(-theta_hat * x.coeff(i));
  double k = sum / dn;
  const double sigma = -k / theta_hat;
  k = k * dn / (dn + 10) + 5 / (dn + 10);
  return {sigma, k};
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk

#endif
