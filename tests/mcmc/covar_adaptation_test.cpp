// The dense metric estimate: exact against a two-pass covariance, shrinkage
// of the diagonal only, windows of one draw, overflow, and a correlated
// Gaussian recovered through the default schedule.

#include <velk/mcmc/covar_adaptation.hpp>

#include <support/level_logger.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::mcmc::covar_adaptation;
using velk_test::level_logger;

covar_adaptation one_window(Eigen::Index n, int window, int num_warmup = 100) {
  level_logger logger;
  covar_adaptation adaptation(n);
  adaptation.set_window_params(num_warmup, 0, num_warmup - window, window,
                               logger);
  return adaptation;
}

Eigen::MatrixXd two_pass_covariance(const Eigen::MatrixXd& draws) {
  const Eigen::VectorXd mean = draws.rowwise().mean();
  const Eigen::MatrixXd centred = draws.colwise() - mean;
  return centred * centred.transpose() / (draws.cols() - 1);
}

TEST(CovarAdaptation, ShrinksTheDiagonalAndOnlyScalesTheRest) {
  covar_adaptation adaptation = one_window(3, 20);
  Eigen::MatrixXd draws(3, 20);
  for (int k = 0; k < 20; ++k)
    draws.col(k) << std::cos(k), 0.5 * std::cos(k) + std::sin(2.0 * k), 0.1 * k;
  Eigen::MatrixXd metric = Eigen::MatrixXd::Identity(3, 3);
  for (int k = 0; k < 20; ++k) {
    const bool closed = adaptation.learn_covariance(metric, draws.col(k));
    ASSERT_EQ(closed, k == 19) << "call " << k;
  }
  const Eigen::MatrixXd cov = two_pass_covariance(draws);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double expected = 0.8 * cov(i, j) + (i == j ? 0.0002 : 0.0);
      EXPECT_NEAR(metric(i, j), expected, 1e-14) << i << ", " << j;
    }
}

TEST(CovarAdaptation, WindowOfOneDrawOnlyShrinksThePreviousMetric) {
  covar_adaptation adaptation = one_window(2, 1);
  Eigen::MatrixXd metric(2, 2);
  metric << 2.0, 0.6, 0.6, 1.2;
  ASSERT_TRUE(adaptation.learn_covariance(metric, Eigen::VectorXd::Ones(2)));
  EXPECT_DOUBLE_EQ(metric(0, 0), 2.0 / 6 + 0.001 * 5 / 6);
  EXPECT_DOUBLE_EQ(metric(1, 1), 1.2 / 6 + 0.001 * 5 / 6);
  EXPECT_DOUBLE_EQ(metric(0, 1), 0.6 / 6);
  EXPECT_DOUBLE_EQ(metric(1, 0), 0.6 / 6);
}

TEST(CovarAdaptation, NonFiniteEstimateIsNumericalOverflow) {
  covar_adaptation adaptation = one_window(2, 2);
  Eigen::MatrixXd metric = Eigen::MatrixXd::Identity(2, 2);
  const double big = std::numeric_limits<double>::max();
  Eigen::VectorXd q(2);
  q << big, 0;
  ASSERT_FALSE(adaptation.learn_covariance(metric, q));
  q << -big, 1;
  try {
    adaptation.learn_covariance(metric, q);
    FAIL() << "no overflow reported";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Numerical overflow in metric adaptation. This occurs when the "
              "sampler encounters extreme values on the unconstrained space; "
              "this may happen when the posterior density function is too "
              "wide or improper. There may be problems with your model "
              "specification.");
  }
  EXPECT_FALSE(metric.allFinite());
}

// Draws of N(0, S) fed through the default schedule of 1000 iterations; the
// last window holds draws 450 to 949, so the final metric is
// (500/505) S_hat + 0.001 (5/505) I. The standard error of an element of
// S_hat from m = 500 draws is sqrt((S_ii S_jj + S_ij^2) / (m - 1)); each
// element must lie within 4 standard errors (plus the known shrinkage) of
// the truth. Fixed seed, so the outcome is fixed.
TEST(CovarAdaptation, RecoversACorrelatedGaussianThroughTheDefaultSchedule) {
  Eigen::MatrixXd S(3, 3);
  S << 4.0, 1.8, -0.3, 1.8, 1.0, 0.0, -0.3, 0.0, 0.25;
  const Eigen::MatrixXd L = S.llt().matrixL();
  boost::random::mixmax rng(0, 1, 20240611, 1);
  boost::random::normal_distribution<double> z;
  level_logger logger;
  covar_adaptation adaptation(3);
  adaptation.set_window_params(1000, 75, 50, 25, logger);
  Eigen::MatrixXd metric = Eigen::MatrixXd::Identity(3, 3);
  Eigen::VectorXd e(3);
  int windows = 0;
  for (int k = 0; k < 1000; ++k) {
    for (int i = 0; i < 3; ++i) e[i] = z(rng);
    const Eigen::VectorXd q = L * e;
    windows += adaptation.learn_covariance(metric, q);
  }
  EXPECT_EQ(windows, 5);
  const double m = 500, shrink = m / (m + 5);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double se =
          std::sqrt((S(i, i) * S(j, j) + S(i, j) * S(i, j)) / (m - 1));
      const double target =
          shrink * S(i, j) + (i == j ? 0.001 * 5 / (m + 5) : 0.0);
      EXPECT_NEAR(metric(i, j), target, 4 * shrink * se) << i << ", " << j;
    }
}

}  // namespace
