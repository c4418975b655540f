#ifndef VELK_TESTS_SUPPORT_MCMC_DIAGNOSTICS_HPP
#define VELK_TESTS_SUPPORT_MCMC_DIAGNOSTICS_HPP

// Convergence and efficiency diagnostics of Markov chains for the tests of
// samplers: split and rank-normalised R-hat and the effective sample size
// by Geyer's initial monotone sequence (Vehtari, Gelman, Simpson,
// Carpenter and Buerkner 2021), the Monte-Carlo standard errors of a
// chain's mean and of all draws' mean, and how far one chain's mean lies
// from the others'. Chains are given as one vector of draws each, all of
// the same length (at least 4).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velk_test {

using chains_t = std::vector<std::vector<double>>;

inline double mean_of(const std::vector<double>& x) {
  return std::accumulate(x.begin(), x.end(), 0.0) / x.size();
}

// With denominator n - 1.
inline double variance_of(const std::vector<double>& x) {
  const double m = mean_of(x);
  double s = 0;
  for (double v : x) s += (v - m) * (v - m);
  return s / (x.size() - 1);
}

// Each chain as its first and second halves; the middle draw of an odd
// length is dropped.
inline chains_t split_chains(const chains_t& chains) {
  chains_t halves;
  for (const auto& c : chains) {
    const std::size_t h = c.size() / 2;
    halves.emplace_back(c.begin(), c.begin() + h);
    halves.emplace_back(c.end() - h, c.end());
  }
  return halves;
}

// Within-chain variance W and the pooled estimate (n - 1)/n W + B/n of the
// posterior variance, B/n being the variance of the chain means.
inline std::pair<double, double> within_and_pooled(const chains_t& chains) {
  const double n = static_cast<double>(chains[0].size());
  std::vector<double> means, variances;
  for (const auto& c : chains) {
    if (c.size() != chains[0].size())
      throw std::invalid_argument("chains of different lengths");
    means.push_back(mean_of(c));
    variances.push_back(variance_of(c));
  }
  const double w = mean_of(variances);
  const double b_over_n = chains.size() > 1 ? variance_of(means) : 0.0;
  return {w, (n - 1) / n * w + b_over_n};
}

// Gelman and Rubin's potential scale reduction of the chains as given.
inline double rhat(const chains_t& chains) {
  const auto [w, pooled] = within_and_pooled(chains);
  return std::sqrt(pooled / w);
}

inline double split_rhat(const chains_t& chains) {
  return rhat(split_chains(chains));
}

// Acklam's rational approximation of the standard normal quantile,
// relative error below 1.2e-9.
inline double normal_quantile(double p) {
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                             -2.759285104469687e+02, 1.383577518672690e+02,
                             -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                             -1.556989798598866e+02, 6.680131188771972e+01,
                             -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                             -2.400758277161838e+00, -2.549732539343734e+00,
                             4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                             2.445134137142996e+00, 3.754408661907416e+00};
  const double low = 0.02425;
  if (p < low) {
    const double q = std::sqrt(-2 * std::log(p));
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q +
            c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  if (p > 1 - low) return -normal_quantile(1 - p);
  const double q = p - 0.5, r = q * q;
  return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) *
         q / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// Every draw replaced by the normal score of its rank among all draws of
// all chains, Phi^-1((r - 3/8) / (S + 1/4)); tied draws share their
// average rank.
inline chains_t rank_normalize(const chains_t& chains) {
  std::vector<std::pair<double, std::size_t>> all;
  for (const auto& c : chains)
    for (double v : c) all.emplace_back(v, all.size());
  std::sort(all.begin(), all.end());
  std::vector<double> rank(all.size());
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j].first == all[i].first) ++j;
    const double average = (i + 1 + j) / 2.0;  // ranks i + 1 .. j
    for (std::size_t k = i; k < j; ++k) rank[all[k].second] = average;
    i = j;
  }
  const double s = static_cast<double>(all.size());
  chains_t z = chains;
  std::size_t k = 0;
  for (auto& c : z)
    for (double& v : c) v = normal_quantile((rank[k++] - 0.375) / (s + 0.25));
  return z;
}

// The larger of the rank-normalised split R-hat of the draws (bulk) and of
// their distances from the median (tails).
inline double rank_split_rhat(const chains_t& chains) {
  std::vector<double> all;
  for (const auto& c : chains) all.insert(all.end(), c.begin(), c.end());
  std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
  const double median = all[all.size() / 2];
  chains_t folded = chains;
  for (auto& c : folded)
    for (double& v : c) v = std::fabs(v - median);
  return std::max(rhat(split_chains(rank_normalize(chains))),
                  rhat(split_chains(rank_normalize(folded))));
}

// The effective sample size of the chains as given: the combined
// autocorrelation rho_t = 1 - (W - mean of the chains' autocovariances at
// lag t) / pooled variance, summed in pairs while the pair sums stay
// positive and made monotone (Geyer's initial monotone sequence).
inline double ess(const chains_t& chains) {
  const std::size_t m = chains.size(), n = chains[0].size();
  // A plain variable: a lambda may not capture a structured binding.
  const double pooled = within_and_pooled(chains).second;
  std::vector<double> means;
  for (const auto& c : chains) means.push_back(mean_of(c));
  // Mean over chains of the autocovariance at lag t, with denominator n
  // and scaled as the unbiased variance is at lag 0.
  auto autocovariance = [&](std::size_t t) {
    double s = 0;
    for (std::size_t j = 0; j < m; ++j)
      for (std::size_t i = 0; i + t < n; ++i)
        s += (chains[j][i] - means[j]) * (chains[j][i + t] - means[j]);
    return s / (m * (n - 1.0));
  };
  auto rho = [&](std::size_t t) {
    return 1 - (autocovariance(0) - autocovariance(t)) / pooled;
  };
  double sum = 0;
  double previous_pair = std::numeric_limits<double>::infinity();
  for (std::size_t t = 0; t + 1 < n; t += 2) {
    double pair = rho(t) + rho(t + 1);
    if (pair <= 0) break;
    pair = std::min(pair, previous_pair);
    sum += pair;
    previous_pair = pair;
  }
  const double tau = -1 + 2 * sum;
  return m * n / tau;
}

// Bulk effective sample size: of the rank-normalised split chains.
inline double bulk_ess(const chains_t& chains) {
  return ess(rank_normalize(split_chains(chains)));
}

// The Monte-Carlo standard error of one chain's mean.
inline double mean_mcse(const std::vector<double>& chain) {
  return std::sqrt(variance_of(chain) / ess({chain}));
}

// The draws of all chains, one chain after another.
inline std::vector<double> pooled(const chains_t& chains) {
  std::vector<double> all;
  for (const auto& c : chains) all.insert(all.end(), c.begin(), c.end());
  return all;
}

// The Monte-Carlo standard error of the mean of all draws, by the
// effective sample size of the chains together.
inline double pooled_mean_mcse(const chains_t& chains) {
  return std::sqrt(variance_of(pooled(chains)) / ess(chains));
}

// All draws but those of chain i.
inline std::vector<double> others_pooled(const chains_t& chains,
                                         std::size_t i) {
  chains_t others;
  for (std::size_t j = 0; j < chains.size(); ++j)
    if (j != i) others.push_back(chains[j]);
  return pooled(others);
}

// Chain i's mean less the mean of the other chains, in standard errors of
// that difference, each chain's error by its own effective sample size:
// about standard normal when the chains sample one distribution.
inline double chain_mean_z(const chains_t& chains, std::size_t i) {
  double others_se2 = 0;
  for (std::size_t j = 0; j < chains.size(); ++j) {
    if (j == i) continue;
    const double se = mean_mcse(chains[j]);
    others_se2 += se * se;
  }
  const double se_i = mean_mcse(chains[i]);
  const double se_others = std::sqrt(others_se2) / (chains.size() - 1);
  return (mean_of(chains[i]) - mean_of(others_pooled(chains, i))) /
         std::sqrt(se_i * se_i + se_others * se_others);
}

// The same difference in standard deviations of the other chains' draws:
// how far chain i sits from the rest on the posterior's own scale. Unlike
// the z above it needs no error of chain i, which a chain that barely
// moves cannot estimate, and it grows without bound as a chain strays.
inline double chain_mean_shift(const chains_t& chains, std::size_t i) {
  const std::vector<double> others = others_pooled(chains, i);
  return (mean_of(chains[i]) - mean_of(others)) /
         std::sqrt(variance_of(others));
}

}  // namespace velk_test

#endif
