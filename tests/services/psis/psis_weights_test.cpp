// Pareto-smoothed importance weights: the unsmoothed short-tail path, the
// two warnings with their exact texts, and what smoothing does to the tail.

#include <services/message_log.hpp>
#include <velk/services/psis/largest_n_elements.hpp>
#include <velk/services/psis/psis_smooth_tail.hpp>
#include <velk/services/psis/psis_weights.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::services::psis::psis_weights;
using velk_test::message_log;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Eigen::ArrayXd normal_ratios(int n, double sd, unsigned seed) {
  boost::random::mixmax rng(0, 1, seed, 0);
  boost::random::normal_distribution<double> normal(0.0, sd);
  Eigen::ArrayXd r(n);
  for (int i = 0; i < n; ++i) r[i] = normal(rng);
  return r;
}

// log of Pareto-tailed ratios: r = log((1 - u)^-k), whose exponentials have
// a generalized Pareto tail of shape k.
Eigen::ArrayXd heavy_tailed_ratios(int n, double k, unsigned seed) {
  boost::random::mixmax rng(0, 1, seed, 0);
  boost::random::uniform_01<double> unif;
  Eigen::ArrayXd r(n);
  for (int i = 0; i < n; ++i) r[i] = -k * std::log1p(-unif(rng));
  return r;
}

TEST(PsisWeights, ShortTailsAreTheShiftedExponentialsExactly) {
  const Eigen::ArrayXd r
      = (Eigen::ArrayXd(6) << -3.5, 2.0, 0.25, -700.0, 2.0, 1.0).finished();
  for (long tail : {-1L, 0L, 4L}) {
    message_log log;
    const Eigen::ArrayXd w = psis_weights(r, tail, log);
    ASSERT_EQ(w.size(), 6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(w[i], std::exp(std::min(r[i] - 2.0, 0.0))) << "i = " << i;
    EXPECT_TRUE(log.messages.empty());
  }
}

TEST(PsisWeights, SingleRatioHasWeightOne) {
  message_log log;
  const Eigen::ArrayXd r = Eigen::ArrayXd::Constant(1, -1234.5);
  EXPECT_EQ(psis_weights(r, 0, log)[0], 1.0);
}

TEST(PsisWeights, NanRatioGetsWeightOneAndLeavesTheOthersAlone) {
  message_log log;
  const Eigen::ArrayXd r = (Eigen::ArrayXd(4) << -1.0, nan, 0.0, -2.0).finished();
  const Eigen::ArrayXd w = psis_weights(r, 0, log);
  EXPECT_EQ(w[0], std::exp(-1.0));
  EXPECT_EQ(w[1], 1.0);
  EXPECT_EQ(w[2], 1.0);
  EXPECT_EQ(w[3], std::exp(-2.0));
}

TEST(PsisWeights, FlatTailWarnsAndIsNotSmoothed) {
  message_log log;
  const Eigen::ArrayXd r = Eigen::ArrayXd::Constant(30, 0.3);
  const Eigen::ArrayXd w = psis_weights(r, 5, log);
  EXPECT_TRUE((w == 1.0).all());
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0],
            "warn: In PSIS Weight Calculation: Difference between the tails "
            "is 0.000000 which is too small for estimating the generalized "
            "pareto values. Returning non-pareto smoothed weights.");
}

TEST(PsisWeights, HeavyTailWarnsWithItsShapeToTwoDigits) {
  const Eigen::ArrayXd r = heavy_tailed_ratios(4000, 1.0, 21);
  const long tail = 189;  // min(3 sqrt(4000), 0.2 * 4000), truncated
  // The shape the weights see, from the same tail.
  const Eigen::ArrayXd shifted = r - r.maxCoeff();
  const auto largest
      = velk::services::psis::internal::largest_n_elements(shifted, tail + 1);
  const double k = velk::services::psis::internal::psis_smooth_tail(
                       largest.first.tail(tail), largest.first[0])
                       .second;
  // Pareto ratios of shape 1; the fit of 189 exceedances has sd ~ 0.15.
  ASSERT_GT(k, 0.7);
  ASSERT_LT(k, 1.6);
  std::stringstream k_text;
  k_text << std::setprecision(2) << k;

  message_log log;
  psis_weights(r, tail, log);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0],
            "warn: Pareto k value (" + k_text.str()
                + ") is greater than 0.7. Importance resampling was not able "
                  "to improve the approximation, which may indicate that the "
                  "approximation itself is poor.");
}

TEST(PsisWeights, LightTailGivesNoWarning) {
  message_log log;
  psis_weights(normal_ratios(4000, 0.3, 5), 189, log);
  EXPECT_TRUE(log.messages.empty()) << log.messages[0];
}

// Smoothing touches only the tail: the other weights stay exp(r - max r);
// the tail's ranks are kept (the largest ratio gets the largest smoothed
// weight) and every smoothed weight lies above the cutoff's.
TEST(PsisWeights, SmoothingReplacesOnlyTheTailAndKeepsItsOrder) {
  const int n = 1000;
  const long tail = 94;
  const Eigen::ArrayXd r = normal_ratios(n, 1.0, 8);
  message_log log;
  const Eigen::ArrayXd w = psis_weights(r, tail, log);
  const double max_r = r.maxCoeff();
  const auto largest = velk::services::psis::internal::largest_n_elements(
      r - max_r, tail + 1);
  std::vector<bool> in_tail(n, false);
  for (long j = 1; j <= tail; ++j) in_tail[largest.second[j]] = true;
  int unchanged = 0;
  for (int i = 0; i < n; ++i)
    if (!in_tail[i]) {
      EXPECT_EQ(w[i], std::exp(r[i] - max_r)) << "i = " << i;
      ++unchanged;
    }
  EXPECT_EQ(unchanged, n - tail);
  // Normal ratios have a short tail: the top quantiles lie above the
  // largest ratio and are cut to weight 1.
  const double cutoff_weight = std::exp(largest.first[0]);
  int capped = 0;
  for (long j = 1; j <= tail; ++j) {
    const double wj = w[largest.second[j]];
    EXPECT_GT(wj, cutoff_weight);
    if (j > 1) {
      const double below = w[largest.second[j - 1]];
      EXPECT_TRUE(wj > below || wj == 1.0) << "j = " << j;
    }
    capped += wj == 1.0;
  }
  EXPECT_LE(w.maxCoeff(), 1.0);
  EXPECT_GT(capped, 0);
  EXPECT_LT(capped, tail);
}

// A self-normalised importance estimate with the smoothed weights: target
// N(0, 1), proposal N(0, 1.2^2); the mean of x^2 under the target is 1. The
// estimate over 4000 draws has a Monte-Carlo sd of 0.019 (measured over 400
// seeds), so 0.1 is five of them.
TEST(PsisWeights, SmoothedWeightsGiveAConsistentImportanceEstimate) {
  const int n = 4000;
  boost::random::mixmax rng(0, 1, 31, 0);
  boost::random::normal_distribution<double> proposal(0.0, 1.2);
  Eigen::ArrayXd x(n), r(n);
  for (int i = 0; i < n; ++i) {
    x[i] = proposal(rng);
    r[i] = -0.5 * x[i] * x[i] + 0.5 * x[i] * x[i] / 1.44;
  }
  message_log log;
  const Eigen::ArrayXd w = psis_weights(r, 189, log);
  EXPECT_NEAR((w * x.square()).sum() / w.sum(), 1.0, 0.1);
}

TEST(PsisWeights, RejectsArgumentsThatLeaveNoTail) {
  message_log log;
  struct row { Eigen::Index size; long tail; const char* message; };
  for (const row& c :
       {row{0, 0, "velk::services::psis::psis_weights: no log ratios were "
                  "given; at least one is needed"},
        row{5, 5, "velk::services::psis::psis_weights: tail length is 5, but "
                  "must be less than the number of log ratios (5)"}}) {
    try {
      psis_weights(Eigen::ArrayXd::Zero(c.size), c.tail, log);
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The longest tail that leaves a cutoff works.
  EXPECT_EQ(psis_weights(normal_ratios(6, 1.0, 3), 5, log).size(), 6);
}

}  // namespace
