// Dual averaging of the step size: the update formula, the cap on the
// acceptance statistic, the setters' ranges, restart and convergence to
// the step size that meets the target.

#include <velk/mcmc/stepsize_adaptation.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using velk::mcmc::stepsize_adaptation;

TEST(StepsizeAdaptation, ConstructionValues) {
  const stepsize_adaptation a;
  EXPECT_EQ(a.get_counter(), 0);
  EXPECT_EQ(a.get_error_average(), 0);
  EXPECT_EQ(a.get_log_step_average(), 0);
  EXPECT_EQ(a.get_mu(), 0.5);
  EXPECT_EQ(a.get_delta(), 0.5);
  EXPECT_EQ(a.get_gamma(), 0.05);
  EXPECT_EQ(a.get_kappa(), 0.75);
  EXPECT_EQ(a.get_t0(), 10);
}

TEST(StepsizeAdaptation, FirstUpdateFromConstructionValues) {
  stepsize_adaptation a;
  double step = 0.3;
  a.learn_stepsize(step, 1.0);
  // eta = 1/11, error average = -0.5/11, x = 0.5 + (0.5/11)/0.05.
  const double x = 0.5 + 10.0 / 11.0;
  EXPECT_EQ(a.get_counter(), 1);
  EXPECT_DOUBLE_EQ(a.get_error_average(), -0.5 / 11);
  EXPECT_DOUBLE_EQ(step, std::exp(x));
  // The first weight is 1: the average is the first iterate.
  EXPECT_DOUBLE_EQ(a.get_log_step_average(), x);
}

TEST(StepsizeAdaptation, SecondUpdateWeighsTheIterates) {
  stepsize_adaptation a;
  a.set_mu(std::log(10 * 0.2));
  a.set_delta(0.8);
  double step = 0.2;
  a.learn_stepsize(step, 0.9);
  a.learn_stepsize(step, 0.3);
  const double mu = std::log(2.0);
  const double h1 = (0.8 - 0.9) / 11;
  const double x1 = mu - h1 * 1 / 0.05;
  const double h2 = (1 - 1.0 / 12) * h1 + (0.8 - 0.3) / 12;
  const double x2 = mu - h2 * std::sqrt(2.0) / 0.05;
  const double w = std::pow(2.0, -0.75);
  EXPECT_DOUBLE_EQ(a.get_error_average(), h2);
  EXPECT_DOUBLE_EQ(step, std::exp(x2));
  EXPECT_DOUBLE_EQ(a.get_log_step_average(), (1 - w) * x1 + w * x2);
  // Golden values of the same two updates.
  EXPECT_NEAR(step, 0.7790641705, 1e-10);
  EXPECT_NEAR(a.get_log_step_average(), 0.2062580145, 1e-10);
}

TEST(StepsizeAdaptation, AcceptanceAboveOneCountsAsOne) {
  stepsize_adaptation capped, exact;
  double s1 = 1, s2 = 1;
  capped.learn_stepsize(s1, 1.3);
  exact.learn_stepsize(s2, 1.0);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(capped.get_error_average(), exact.get_error_average());
  EXPECT_EQ(capped.get_log_step_average(), exact.get_log_step_average());
}

TEST(StepsizeAdaptation, AcceptanceAtTargetOnlyDecaysTheError) {
  stepsize_adaptation a;
  double step = 1;
  a.learn_stepsize(step, 0.0);
  double expected = a.get_error_average();
  for (int k = 2; k <= 6; ++k) {
    a.learn_stepsize(step, 0.5);
    expected *= 1 - 1.0 / (k + 10);
    EXPECT_DOUBLE_EQ(a.get_error_average(), expected) << "update " << k;
  }
}

struct setter_case {
  std::string setting;
  double value;
  double expected;  // the stored value afterwards
};

TEST(StepsizeAdaptation, SettersKeepThePreviousValueOutsideTheirRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<setter_case> cases = {
      {"delta", 0.8, 0.8},  {"delta", 0.0, 0.5}, {"delta", 1.0, 0.5},
      {"delta", -0.2, 0.5}, {"delta", nan, 0.5}, {"gamma", 0.1, 0.1},
      {"gamma", 0.0, 0.05}, {"gamma", -1, 0.05}, {"kappa", 2, 2},
      {"kappa", 0.0, 0.75}, {"kappa", -1, 0.75}, {"t0", 0.5, 0.5},
      {"t0", 0.0, 10},      {"t0", -3, 10},      {"t0", nan, 10},
      {"mu", -7.5, -7.5},   {"mu", 0.0, 0.0},
  };
  for (const setter_case& c : cases) {
    stepsize_adaptation a;
    double stored = 0;
    if (c.setting == "delta") {
      a.set_delta(c.value);
      stored = a.get_delta();
    } else if (c.setting == "gamma") {
      a.set_gamma(c.value);
      stored = a.get_gamma();
    } else if (c.setting == "kappa") {
      a.set_kappa(c.value);
      stored = a.get_kappa();
    } else if (c.setting == "t0") {
      a.set_t0(c.value);
      stored = a.get_t0();
    } else {
      a.set_mu(c.value);
      stored = a.get_mu();
    }
    EXPECT_EQ(stored, c.expected) << c.setting << " = " << c.value;
  }
}

TEST(StepsizeAdaptation, RestartForgetsTheAveragesAndKeepsTheSettings) {
  stepsize_adaptation a;
  a.set_mu(1.5);
  a.set_delta(0.9);
  a.set_gamma(0.2);
  a.set_kappa(0.6);
  a.set_t0(4);
  double step = 1;
  for (int k = 0; k < 5; ++k) a.learn_stepsize(step, 0.4);
  a.restart();
  EXPECT_EQ(a.get_counter(), 0);
  EXPECT_EQ(a.get_error_average(), 0);
  EXPECT_EQ(a.get_log_step_average(), 0);
  EXPECT_EQ(a.get_mu(), 1.5);
  EXPECT_EQ(a.get_delta(), 0.9);
  EXPECT_EQ(a.get_gamma(), 0.2);
  EXPECT_EQ(a.get_kappa(), 0.6);
  EXPECT_EQ(a.get_t0(), 4);
  // Warm-up ending right after a restart keeps the step size in force, not
  // exp(0) = 1.
  double in_force = 0.37;
  a.finalize_stepsize(in_force);
  EXPECT_EQ(in_force, 0.37);
}

// The step size kept after warm-up: the averaged iterate once there has
// been an update since the last restart, otherwise the step size in force
// (the one searched at the restart, or the initial one).
TEST(StepsizeAdaptation, FinalStepSizeIsTheAverageOnlyAfterAnUpdate) {
  struct final_case {
    const char* name;
    int updates_before_restart;  // -1: no restart
    int updates_after;
    bool averaged;
  };
  const final_case cases[] = {
      {"never updated", -1, 0, false},
      {"one update", -1, 1, true},
      {"five updates", -1, 5, true},
      {"restart after five updates", 5, 0, false},
      {"one update after a restart", 5, 1, true},
      {"three updates after a restart", 5, 3, true},
  };
  // Statistics taken in turn, round the list.
  const double accept[] = {0.9, 0.2, 0.75, 0.4, 1.0, 0.6};
  const auto next_accept = [&](int& k) { return accept[k++ % 6]; };
  for (const final_case& c : cases) {
    stepsize_adaptation a;
    a.set_mu(std::log(10 * 0.25));
    a.set_delta(0.8);
    double step = 0.25;
    int k = 0;
    if (c.updates_before_restart >= 0) {
      for (int i = 0; i < c.updates_before_restart; ++i)
        a.learn_stepsize(step, next_accept(k));
      // What a closing window does: a fresh search, then the restart.
      step = 0.0625;
      a.set_mu(std::log(10 * step));
      a.restart();
    }
    for (int i = 0; i < c.updates_after; ++i)
      a.learn_stepsize(step, next_accept(k));
    const double in_force = step;
    a.finalize_stepsize(step);
    if (c.averaged) {
      EXPECT_EQ(step, std::exp(a.get_log_step_average())) << c.name;
      if (c.updates_after > 1) {
        EXPECT_NE(step, in_force) << c.name;
      }
    } else {
      EXPECT_EQ(step, in_force) << c.name;
      EXPECT_NE(step, 1) << c.name;
    }
  }
}

TEST(StepsizeAdaptation, NanStatisticPoisonsEveryLaterIterate) {
  stepsize_adaptation a;
  double step = 1;
  a.learn_stepsize(step, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(step));
  a.learn_stepsize(step, 0.9);
  EXPECT_TRUE(std::isnan(step));
  EXPECT_TRUE(std::isnan(a.get_log_step_average()));
}

// With a deterministic acceptance curve a(eps) the averaged step size
// approaches the root of a(eps) = delta. The average still carries the
// early iterates, so it converges slowly: after 2000 updates the three
// curves are 1.3%, 0.3% and 0.6% off (about 5%, 1% and 2% after 100), and
// the tolerance is 2%.
TEST(StepsizeAdaptation, AveragedStepSizeMeetsTheTargetAcceptance) {
  struct curve {
    const char* name;
    std::function<double(double)> accept;
    double delta;
    double root;
  };
  const std::vector<curve> curves = {
      {"exp(-eps)", [](double e) { return std::exp(-e); }, 0.8, -std::log(0.8)},
      {"1/(1+eps^2)", [](double e) { return 1 / (1 + e * e); }, 0.6,
       std::sqrt(1 / 0.6 - 1)},
      {"exp(-3 eps) above 1 near 0",
       [](double e) { return 1.2 * std::exp(-3 * e); }, 0.65,
       std::log(1.2 / 0.65) / 3},
  };
  for (const curve& c : curves) {
    stepsize_adaptation a;
    double step = 1;
    a.set_mu(std::log(10 * step));
    a.set_delta(c.delta);
    for (int k = 0; k < 2000; ++k) a.learn_stepsize(step, c.accept(step));
    EXPECT_NEAR(std::exp(a.get_log_step_average()), c.root, 0.02 * c.root)
        << c.name;
  }
}

}  // namespace
