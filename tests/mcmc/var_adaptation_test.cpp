// The diagonal metric estimate: regularisation by the window's draw count,
// windows of at most one draw, and the overflow failure.

#include <velk/mcmc/var_adaptation.hpp>

#include <support/level_logger.hpp>

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::mcmc::var_adaptation;
using velk_test::level_logger;

// A schedule whose single window holds the calls 0 to window - 1.
var_adaptation one_window(Eigen::Index n, int window, int num_warmup = 100) {
  level_logger logger;
  var_adaptation adaptation(n);
  // The three stages add up to exactly num_warmup, so they fit and are not re-split: window 20
  // gives 0 + 80 + 20 = 100. Call window - 1 closes the window, and the remaining calls fall in
  // the terminal buffer.
  adaptation.set_window_params(num_warmup, 0, num_warmup - window, window,
                               logger);
  return adaptation;
}

TEST(VarAdaptation, TwentyDrawsWeighTheEstimateByFourFifths) {
  var_adaptation adaptation = one_window(2, 20);
  Eigen::VectorXd metric = Eigen::VectorXd::Ones(2);
  std::vector<double> xs, ys;
  Eigen::VectorXd q(2);
  bool closed = false;
  for (int k = 0; k < 20; ++k) {
    // The first coordinate is a ramp with variance 0.25 * 35 = 8.75. The second repeats 0, -1, 2,
    // 0, 1, -2, so the two estimates differ and a mix-up of coordinates would show.
    q << 0.5 * k, std::pow(-1.0, k) * (k % 3);
    xs.push_back(q[0]);
    ys.push_back(q[1]);
    closed = adaptation.learn_variance(metric, q);
    if (k < 19) {
      ASSERT_FALSE(closed) << "call " << k;
    }
  }
  ASSERT_TRUE(closed);
  auto variance = [](const std::vector<double>& v) {
    double m = 0, ss = 0;
    for (double x : v) m += x;
    m /= v.size();
    for (double x : v) ss += (x - m) * (x - m);
    return ss / (v.size() - 1);
  };
  // n = 20: 20/25 of the estimate plus 0.001 * 5/25.
  EXPECT_NEAR(metric[0], 0.8 * variance(xs) + 0.0002, 1e-14);
  EXPECT_NEAR(metric[1], 0.8 * variance(ys) + 0.0002, 1e-14);
  // Golden: 0.8 * 8.75 + 0.0002.
  EXPECT_NEAR(metric[0], 7.0002, 1e-12);
}

// One draw has no sample variance, so the previous metric takes its place and is weighted 1/6, as
// n / (n + 5) with n = 1. The draw's value 9 must not appear in the result.
TEST(VarAdaptation, WindowOfOneDrawOnlyShrinksThePreviousMetric) {
  var_adaptation adaptation = one_window(2, 1);
  Eigen::VectorXd metric(2);
  metric << 2.0, 0.5;
  const Eigen::VectorXd q = Eigen::VectorXd::Constant(2, 9.0);
  ASSERT_TRUE(adaptation.learn_variance(metric, q));
  EXPECT_DOUBLE_EQ(metric[0], 2.0 / 6 + 0.001 * 5 / 6);
  EXPECT_DOUBLE_EQ(metric[1], 0.5 / 6 + 0.001 * 5 / 6);
}

TEST(VarAdaptation, NonFiniteEstimateIsNumericalOverflow) {
  var_adaptation adaptation = one_window(2, 3);
  Eigen::VectorXd metric = Eigen::VectorXd::Ones(2);
  Eigen::VectorXd q(2);
  const double big = std::numeric_limits<double>::max();
  const std::vector<double> firsts = {big, -big, big};
  // The first two draws lie twice the largest double apart, so their difference is already
  // infinite. These calls still return false, because the failure is reported only when the window
  // closes on the third draw.
  for (int k = 0; k < 2; ++k) {
    q << firsts[k], 1.0 * k;
    ASSERT_FALSE(adaptation.learn_variance(metric, q));
  }
  q << firsts[2], 2.0;
  try {
    adaptation.learn_variance(metric, q);
    FAIL() << "no overflow reported";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Numerical overflow in metric adaptation. This occurs when the "
              "sampler encounters extreme values on the unconstrained space; "
              "this may happen when the posterior density function is too "
              "wide or improper. There may be problems with your model "
              "specification.");
  }
  // The non-finite estimate is left in the metric.
  EXPECT_FALSE(std::isfinite(metric[0]));
  // The other coordinate is still updated in full before the throw: draws 0, 1, 2 have variance 1,
  // weighted 3/8 = 0.375. A caller that catches the exception therefore holds a changed metric.
  EXPECT_NEAR(metric[1], 0.375 * 1.0 + 0.001 * 5 / 8, 1e-15);
}

}  // namespace
