#ifndef VELK_TESTS_SERVICES_PSIS_PSIS_REFERENCE_HPP
#define VELK_TESTS_SERVICES_PSIS_PSIS_REFERENCE_HPP

// Pareto-smoothed importance sampling written out slowly and plainly, with
// 1-based indices as the formulas are usually stated, for the tests to
// compare the real code against: the Zhang-Stephens fit with its grid and
// prior, the quantile smoothing of the tail, and the weights with the tail
// chosen by a full sort.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace velk_test {
namespace psis_reference {

struct gpd_fit {
  double sigma, k;
};

// x: ascending exceedances x[1..N] (x[0] of the vector is x_1).
inline gpd_fit gpdfit(const std::vector<double>& x_vec) {
  const long N = static_cast<long>(x_vec.size());
  auto x = [&](long i) { return x_vec[i - 1]; };
  const long M = 30 + static_cast<long>(std::floor(std::sqrt(double(N))));
  const double x_star = x(static_cast<long>(std::floor(N / 4.0 + 0.5)));
  const double prior = 3;

  std::vector<double> theta(M + 1), ell(M + 1);
  for (long j = 1; j <= M; ++j)
    theta[j] = 1 / x(N) + (1 - std::sqrt(M / (j - 0.5))) / (prior * x_star);
  for (long j = 1; j <= M; ++j) {
    double k_j = 0;
    for (long i = 1; i <= N; ++i) k_j += std::log1p(-theta[j] * x(i));
    k_j /= N;
    ell[j] = N * (std::log(-theta[j] / k_j) - k_j - 1);
  }
  double max_ell = -std::numeric_limits<double>::infinity();
  for (long j = 1; j <= M; ++j) max_ell = std::max(max_ell, ell[j]);
  double sum_exp = 0;
  for (long j = 1; j <= M; ++j) sum_exp += std::exp(ell[j] - max_ell);
  const double lse = max_ell + std::log(sum_exp);

  double theta_hat = 0;
  for (long j = 1; j <= M; ++j) theta_hat += theta[j] * std::exp(ell[j] - lse);
  double k = 0;
  for (long i = 1; i <= N; ++i) k += std::log1p(-theta_hat * x(i));
  k /= N;
  const double sigma = -k / theta_hat;
  k = k * N / (N + 10.0) + 5 / (N + 10.0);
  return {sigma, k};
}

// The ascending log tail replaced by the log generalized Pareto quantiles
// at p_i = (i - 0.5) / n, shifted up by exp(cutoff); the fitted k with it.
inline std::pair<std::vector<double>, double> smooth_tail(
    const std::vector<double>& tail, double cutoff) {
  const long n = static_cast<long>(tail.size());
  const double e = std::exp(cutoff);
  std::vector<double> excess(n);
  for (long i = 0; i < n; ++i) excess[i] = std::exp(tail[i]) - e;
  const gpd_fit fit = gpdfit(excess);
  if (std::isinf(fit.k)) return {tail, fit.k};
  std::vector<double> smoothed(n);
  for (long i = 1; i <= n; ++i) {
    const double p = (i - 0.5) / n;
    const double quantile = fit.sigma / fit.k * (std::pow(1 - p, -fit.k) - 1);
    smoothed[i - 1] = std::log(quantile + e);
  }
  return {smoothed, fit.k};
}

struct weights_result {
  std::vector<double> weights;
  double k;  // NaN when the tail was not smoothed
};

// The weights with the t largest finite shifted ratios smoothed (t > 4,
// at least t + 1 finite ratios, a tail that is not flat); NaN ratios are
// left out of the maximum and get weight 1, -inf ratios get weight 0.
inline weights_result weights(const std::vector<double>& r, long t) {
  const long S = static_cast<long>(r.size());
  double max_r = -std::numeric_limits<double>::infinity();
  for (double v : r)
    if (!std::isnan(v)) max_r = std::max(max_r, v);
  std::vector<double> s(S);
  for (long i = 0; i < S; ++i) s[i] = r[i] - max_r;

  double k = std::numeric_limits<double>::quiet_NaN();
  std::vector<long> finite;
  for (long i = 0; i < S; ++i)
    if (std::isfinite(s[i])) finite.push_back(i);
  if (t > 4 && static_cast<long>(finite.size()) > t) {
    std::sort(finite.begin(), finite.end(),
              [&](long a, long b) { return s[a] > s[b]; });
    const double cutoff = s[finite[t]];
    std::vector<double> tail(t);
    for (long j = 0; j < t; ++j) tail[j] = s[finite[t - 1 - j]];
    if (tail[t - 1] - tail[0] > 2.2250738585072014e-307) {
      const auto smoothed = smooth_tail(tail, cutoff);
      for (long j = 0; j < t; ++j) s[finite[t - 1 - j]] = smoothed.first[j];
      k = smoothed.second;
    }
  }
  std::vector<double> w(S);
  for (long i = 0; i < S; ++i)
    w[i] = std::isnan(s[i]) || s[i] >= 0 ? 1.0 : std::exp(s[i]);
  return {w, k};
}

}  // namespace psis_reference
}  // namespace velk_test

#endif
