// Pareto-smoothed importance weights: the unsmoothed short-tail path, the
// two warnings with their exact texts, and what smoothing does to the tail.

#include <services/message_log.hpp>
#include <velk/services/psis/largest_n_elements.hpp>
#include <velk/services/psis/psis_smooth_tail.hpp>
#include <velk/services/psis/psis_weights.hpp>

#include "psis_reference.hpp"

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::services::psis::psis_weights;
using velk::services::psis::internal::pareto_k_warning;
using velk_test::message_log;
namespace reference = velk_test::psis_reference;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<double> vector_of(const Eigen::ArrayXd& a) {
  return std::vector<double>(a.data(), a.data() + a.size());
}

// Every weight against the reference, to 1e-12 of the weight.
void expect_reference_weights(const Eigen::ArrayXd& r, long tail,
                              const Eigen::ArrayXd& w) {
  const reference::weights_result expected
      = reference::weights(vector_of(r), tail);
  ASSERT_EQ(static_cast<Eigen::Index>(expected.weights.size()), w.size());
  for (Eigen::Index i = 0; i < w.size(); ++i)
    EXPECT_NEAR(expected.weights[i], w[i], 1e-12 * expected.weights[i])
        << "i = " << i << ", r = " << r[i];
}

std::string k_warning_text(const std::string& k) {
  return "warn: Pareto k value (" + k
         + ") is greater than 0.7. Importance resampling was not able to "
           "improve the approximation, which may indicate that the "
           "approximation itself is poor.";
}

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
  // The shape of the same tail, fitted by the reference.
  const double k = reference::weights(vector_of(r), tail).k;
  // Pareto ratios of shape 1; the fit of 189 exceedances has sd ~ 0.15.
  ASSERT_GT(k, 0.7);
  ASSERT_LT(k, 1.6);
  std::stringstream k_text;
  k_text << std::setprecision(2) << k;

  message_log log;
  const Eigen::ArrayXd w = psis_weights(r, tail, log);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0], k_warning_text(k_text.str()));
  expect_reference_weights(r, tail, w);
}

// The warning is due for k strictly above 0.7 (never for NaN), with k to
// two significant digits.
TEST(PsisWeights, ParetoKWarningTable) {
  const struct {
    double k;
    const char* printed;  // nullptr: no warning
  } cases[] = {
      {0.7, nullptr},
      {std::nextafter(0.7, 0.0), nullptr},
      {std::nextafter(0.7, 1.0), "0.7"},
      {0.75, "0.75"},
      {1.2, "1.2"},
      {12.345, "12"},
      {inf, "inf"},
      {nan, nullptr},
      {-inf, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "k = " << c.k);
    const std::string text = pareto_k_warning(c.k);
    if (c.printed == nullptr)
      EXPECT_EQ("", text);
    else
      EXPECT_EQ(k_warning_text(c.printed), "warn: " + text);
  }
}

// Pareto-tailed ratios without noise: the quantiles -c log(1 - u) at
// u = (i + 0.5) / 100, in a fixed shuffled order. With t = 20 the fitted
// k is 0.6977 for c = 0.86 and 0.7034 for c = 0.87.
Eigen::ArrayXd pareto_quantile_ratios(double c) {
  Eigen::ArrayXd r(100);
  for (int i = 0; i < 100; ++i)
    r[(37 * i) % 100] = -c * std::log1p(-(i + 0.5) / 100);
  return r;
}

TEST(PsisWeights, ShapeJustAboveThresholdWarnsAndJustBelowDoesNot) {
  const struct {
    double c;
    double k_low, k_high;
    bool warns;
  } cases[] = {{0.86, 0.69, 0.7, false}, {0.87, 0.7, 0.71, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "c = " << c.c);
    const Eigen::ArrayXd r = pareto_quantile_ratios(c.c);
    const double k = reference::weights(vector_of(r), 20).k;
    ASSERT_GT(k, c.k_low);
    ASSERT_LT(k, c.k_high);
    message_log log;
    const Eigen::ArrayXd w = psis_weights(r, 20, log);
    if (c.warns) {
      ASSERT_EQ(log.messages.size(), 1u);
      EXPECT_EQ(log.messages[0], k_warning_text("0.7"));
    } else {
      EXPECT_TRUE(log.messages.empty()) << log.messages[0];
    }
    expect_reference_weights(r, 20, w);
  }
}

// Normal ratios with the tail length multi-path Pathfinder takes for 100
// draws, min(3 sqrt 100, 0.2 * 100) = 20: every weight as the weights
// written out from their formulas give it.
TEST(PsisWeights, MatchesTheWeightsWrittenOutOnFixedSeedRatios) {
  for (unsigned seed : {3u, 14u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Eigen::ArrayXd r = normal_ratios(100, 1.0, seed);
    message_log log;
    const Eigen::ArrayXd w = psis_weights(r, 20, log);
    EXPECT_TRUE(log.messages.empty()) << log.messages[0];
    // The tail was smoothed: some weight is not exp(r - max r).
    const Eigen::ArrayXd unsmoothed = (r - r.maxCoeff()).exp();
    EXPECT_GT((w != unsmoothed).count(), 0);
    expect_reference_weights(r, 20, w);
  }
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

std::string too_few_finite_text(int finite, int total, int tail) {
  return "warn: In PSIS Weight Calculation: Only " + std::to_string(finite)
         + " of the " + std::to_string(total)
         + " log ratios are finite, fewer than the " + std::to_string(tail + 1)
         + " needed for a tail of " + std::to_string(tail)
         + " and its cutoff. Returning non-pareto smoothed weights.";
}

// Draws the model rejects carry a log ratio of -inf. With fewer finite
// ratios than a tail and its cutoff need, a fit would take -inf (or NaN)
// values and give rejected draws large weights; the weights stay
// unsmoothed instead, with a warning: -inf draws weigh 0, NaN draws 1.
TEST(PsisWeights, TooFewFiniteRatiosAreNotSmoothed) {
  const struct {
    const char* name;
    int size;
    long tail;
    std::vector<std::pair<int, double>> set;  // the rest are -inf
    int finite;
  } cases[] = {
      {"three finite of thirty", 30, 5, {{1, 0.4}, {7, 0.1}, {20, -0.7}}, 3},
      {"one short of a cutoff", 30, 5,
       {{0, 1.0}, {4, 0.5}, {9, 2.0}, {13, -1.0}, {29, 0.0}}, 5},
      {"twelve finite of a hundred", 100, 20,
       {{2, -3.0}, {3, -2.5}, {11, -1.0}, {17, 0.5}, {30, 1.5}, {44, -0.2},
        {51, 0.9}, {60, 2.2}, {71, -4.0}, {80, 0.0}, {93, 1.1}, {99, -1.7}},
       12},
      {"NaN in the selection as its cutoff", 30, 5,
       {{0, nan}, {1, nan}, {2, -0.3}, {5, 0.0}, {6, nan}, {12, -2.0}}, 3},
      {"every ratio rejected", 30, 5, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Eigen::ArrayXd r = Eigen::ArrayXd::Constant(c.size, -inf);
    for (const auto& entry : c.set) r[entry.first] = entry.second;
    message_log log;
    const Eigen::ArrayXd w = psis_weights(r, c.tail, log);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], too_few_finite_text(c.finite, c.size, c.tail));
    const double max_r = r.maxCoeff<Eigen::PropagateNumbers>();
    for (int i = 0; i < c.size; ++i) {
      if (std::isnan(r[i]) || (std::isinf(max_r) && max_r < 0))
        EXPECT_EQ(1.0, w[i]) << "i = " << i;
      else
        EXPECT_EQ(std::exp(r[i] - max_r), w[i]) << "i = " << i;
    }
  }
}

// Exactly tail + 1 finite ratios give a finite cutoff: the tail is
// smoothed and the rejected draws keep weight 0.
TEST(PsisWeights, TailPlusOneFiniteRatiosAreSmoothed) {
  Eigen::ArrayXd r = Eigen::ArrayXd::Constant(30, -inf);
  const std::vector<std::pair<int, double>> finite = {
      {3, -1.0}, {8, 0.6}, {10, -0.2}, {15, 1.9}, {21, 0.2}, {27, 3.0}};
  for (const auto& entry : finite) r[entry.first] = entry.second;
  message_log log;
  const Eigen::ArrayXd w = psis_weights(r, 5, log);
  expect_reference_weights(r, 5, w);
  ASSERT_TRUE(std::isfinite(reference::weights(vector_of(r), 5).k));
  for (int i = 0; i < 30; ++i) {
    if (std::isinf(r[i])) {
      EXPECT_EQ(0.0, w[i]) << "i = " << i;
    }
  }
  // Only the shape warning can be due.
  for (const std::string& m : log.messages)
    EXPECT_EQ(0u, m.rfind("warn: Pareto k value (", 0)) << m;
}

// NaN ratios among the first tail + 1 values start in the selection buffer
// and are pushed out by the finite ones: the tail and its cutoff are those
// of the finite ratios alone, and the NaN draws keep weight 1.
TEST(PsisWeights, NanRatiosInTheFirstTailPlusOneLeaveTheTailAlone) {
  Eigen::ArrayXd r = normal_ratios(100, 1.0, 6);
  for (int i : {0, 3, 7, 20}) r[i] = nan;
  r[50] = -inf;
  message_log log;
  const Eigen::ArrayXd w = psis_weights(r, 20, log);
  EXPECT_TRUE(log.messages.empty()) << log.messages[0];
  expect_reference_weights(r, 20, w);
  for (int i : {0, 3, 7, 20}) EXPECT_EQ(1.0, w[i]) << "i = " << i;
  EXPECT_EQ(0.0, w[50]);
  EXPECT_TRUE(std::isfinite(reference::weights(vector_of(r), 20).k));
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
