// The generalized Pareto fit and the tail smoothing built on it.

#include <velk/services/psis/gpdfit.hpp>
#include <velk/services/psis/profile_loglikelihood.hpp>
#include <velk/services/psis/psis_smooth_tail.hpp>

#include "psis_reference.hpp"

#include <boost/random/mixmax.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using velk::services::psis::internal::gpdfit;
using velk::services::psis::internal::profile_loglikelihood;
using velk::services::psis::internal::psis_smooth_tail;
namespace reference = velk_test::psis_reference;

Eigen::ArrayXd array_of(const std::vector<double>& v) {
  return Eigen::Map<const Eigen::ArrayXd>(v.data(), v.size());
}

void expect_close(double expected, double actual, const char* what) {
  EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected)))
      << what;
}

// n ascending draws of the generalized Pareto distribution with shape k
// and scale sigma, by inversion: sigma / k * ((1 - u)^-k - 1).
Eigen::ArrayXd gpd_sample(double k, double sigma, int n, unsigned seed) {
  boost::random::mixmax rng(0, 1, seed, 0);
  boost::random::uniform_01<double> unif;
  Eigen::ArrayXd x(n);
  for (int i = 0; i < n; ++i) {
    const double u = unif(rng);
    x[i] = k == 0 ? -sigma * std::log1p(-u)
                  : sigma / k * std::expm1(-k * std::log1p(-u));
  }
  std::sort(x.data(), x.data() + n);
  return x;
}

// Recovery of known shapes and scales. The asymptotic standard deviations
// of the maximum-likelihood fit are (1 + k) / sqrt(N) for k and
// sigma * sqrt(2 (1 + k) / N) for sigma; over 50 seeds the fit here comes
// within 12% of them, and its shrinkage moves k by (0.5 - k) * 10 / (N + 10),
// below 0.001 at N = 20000. A tolerance of 5 standard deviations per value
// leaves a fixed-seed test far from the edge and catches a wrong sign or
// a fit that ignores the data; with so many exceedances the posterior mean
// hardly depends on the grid or the prior, which the exact comparisons
// below pin instead.
TEST(Gpdfit, RecoversShapeAndScaleOfSimulatedSamples) {
  const int n = 20000;
  struct row { double k, sigma; unsigned seed; };
  for (const row& r : {row{-0.3, 1.0, 1}, row{0.0, 2.5, 2}, row{0.3, 0.01, 3},
                       row{0.5, 1.0, 4}, row{0.8, 4.0, 5}, row{1.2, 0.5, 6}}) {
    SCOPED_TRACE(testing::Message() << "k = " << r.k << ", sigma = " << r.sigma);
    const Eigen::ArrayXd x = gpd_sample(r.k, r.sigma, n, r.seed);
    const auto fit = gpdfit(x, 30);
    const double sd_k = (1 + r.k) / std::sqrt(n);
    const double sd_sigma = r.sigma * std::sqrt(2 * (1 + r.k) / n);
    EXPECT_NEAR(fit.second, r.k, 5 * sd_k);
    EXPECT_NEAR(fit.first, r.sigma, 5 * sd_sigma);
  }
}

// The fit on small fixed samples against the fit written out from its
// formulas: grid of 30 + floor(sqrt N) points, quartile at the 1-based
// position floor(N / 4 + 0.5), prior constant 3, shrinkage by 10 pseudo
// observations. N = 13, 20 and 30 give grids of 33, 34 and 35 points and
// quartiles at positions 3, 5 and 8. The values for N = 20 are also
// written down, from an independent evaluation of the same formulas.
TEST(Gpdfit, MatchesTheFitWrittenOutOnFixedExceedances) {
  const std::vector<double> n20 = {0.013, 0.041, 0.072, 0.11, 0.15, 0.19, 0.24,
                                   0.31,  0.37,  0.45,  0.52, 0.63, 0.77, 0.91,
                                   1.08,  1.32,  1.65,  2.1,  2.9,  4.4};
  const std::vector<double> n13 = {0.002, 0.005, 0.009, 0.02, 0.035,
                                   0.06,  0.08,  0.13,  0.2,  0.33,
                                   0.6,   1.4,   5.0};
  std::vector<double> n30;
  for (int i = 1; i <= 30; ++i) n30.push_back(0.1 * i + 0.002 * i * i);
  for (const auto& x : {n20, n13, n30}) {
    SCOPED_TRACE(testing::Message() << "N = " << x.size());
    const auto fit = gpdfit(array_of(x), 30);
    const reference::gpd_fit expected = reference::gpdfit(x);
    expect_close(expected.sigma, fit.first, "sigma");
    expect_close(expected.k, fit.second, "k");
  }
  const auto fit = gpdfit(array_of(n20), 30);
  expect_close(0.5740442242171093, fit.first, "sigma of N = 20");
  expect_close(0.4594589696117144, fit.second, "k of N = 20");
}

// With few exceedances the shrinkage towards 0.5 is strong and exact:
// k = k_raw N / (N + 10) + 5 / (N + 10), while sigma = -k_raw / theta_hat
// keeps the unshrunk shape; so k_raw and sigma recover theta_hat.
TEST(Gpdfit, ShrinksTheShapeButNotTheScale) {
  const Eigen::ArrayXd x = gpd_sample(0.2, 1.0, 10, 9);
  const auto fit = gpdfit(x, 30);
  const double n = 10;
  const double k_raw = (fit.second - 5 / (n + 10)) * (n + 10) / n;
  const double theta_hat = -k_raw / fit.first;
  double mean_log1p = 0;
  for (Eigen::Index i = 0; i < x.size(); ++i)
    mean_log1p += std::log1p(-theta_hat * x[i]) / n;
  EXPECT_NEAR(mean_log1p, k_raw, 1e-12);
}

TEST(ProfileLoglikelihood, IsTheProfiledGeneralizedParetoLikelihood) {
  const Eigen::ArrayXd x = (Eigen::ArrayXd(4) << 0.1, 0.4, 1.0, 2.5).finished();
  const Eigen::ArrayXd b = (Eigen::ArrayXd(3) << -2.0, -0.5, 0.2).finished();
  const Eigen::ArrayXd got = profile_loglikelihood(b, x);
  for (Eigen::Index j = 0; j < b.size(); ++j) {
    // Mean log-likelihood of the generalized Pareto distribution with shape
    // k(b) and scale sigma = -k / b: -log sigma - (1/k + 1) mean log1p(-b x)
    // = log(-b / k) - (1/k + 1) k.
    const double k = (-b[j] * x).log1p().mean();
    const double sigma = -k / b[j];
    double mean_ll = 0;
    for (Eigen::Index i = 0; i < x.size(); ++i)
      mean_ll += (-std::log(sigma) - (1 / k + 1) * std::log1p(k * x[i] / sigma))
                 / x.size();
    EXPECT_NEAR(got[j], mean_ll, 1e-12) << "b = " << b[j];
  }
}

// A fixed tail of 12 log values above the cutoff log 0.05: each smoothed
// value is the log of the fitted quantile at (i - 0.5) / 12 plus 0.05.
TEST(PsisSmoothTail, MatchesTheQuantilesWrittenOutOnAFixedTail) {
  const std::vector<double> tail = {-2.9, -2.75, -2.6, -2.3, -2.1, -1.8,
                                    -1.5, -1.2,  -0.9, -0.6, -0.3, 0.0};
  const double cutoff = std::log(0.05);
  const auto smoothed = psis_smooth_tail(array_of(tail), cutoff);
  const auto expected = reference::smooth_tail(tail, cutoff);
  expect_close(expected.second, smoothed.second, "k");
  ASSERT_EQ(smoothed.first.size(), 12);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    expect_close(expected.first[i], smoothed.first[i], "smoothed value");
  }
}

// The smoothed tail is the log of the fitted quantiles at (i - 0.5) / n
// above exp(cutoff): ascending, above the cutoff, and for a large sample of
// a known distribution close to the sorted sample itself.
TEST(PsisSmoothTail, ReplacesTheTailByFittedQuantiles) {
  const double cutoff = -3.0;
  const Eigen::ArrayXd excess = gpd_sample(0.4, 0.05, 2000, 11);
  const Eigen::ArrayXd tail = (excess + std::exp(cutoff)).log();
  const auto smoothed = psis_smooth_tail(tail, cutoff);
  EXPECT_NEAR(smoothed.second, 0.4, 5 * 1.4 / std::sqrt(2000.0));
  ASSERT_EQ(smoothed.first.size(), tail.size());
  for (Eigen::Index i = 1; i < tail.size(); ++i)
    EXPECT_LT(smoothed.first[i - 1], smoothed.first[i]);
  EXPECT_GT(smoothed.first[0], cutoff);
  // The median order statistic: within a few of its standard errors of the
  // sample's.
  EXPECT_NEAR(std::exp(smoothed.first[999]), std::exp(tail[999]), 0.01);
}

}  // namespace
