/*
 * Checks damped_newton_step, which moves the point x in place and returns the log density where it
 * ends. The step first spends 1 + 4n evaluations on the value and derivatives at the current
 * point, then tries the full Newton step and halves it while trials are refused. A domain error or
 * NaN in a trial only shortens the step, whereas other exceptions leave the function. The tests
 * pin this down by counting evaluations and by checking that x is unchanged when no step is taken.
 */
#include "lambda_model.hpp"
#include "targets.hpp"

#include <velk/model/log_prob_grad.hpp>
#include <velk/optimization/newton.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::optimization::damped_newton_step;
using velk_test::gaussian_model;
using velk_test::lambda_model;
using velk_test::scalar_of;
using velk_test::val;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(DampedNewtonStep, FirstStepLandsOnTheMeanOfAGaussian) {
  for (bool jacobian : {false, true}) {
    SCOPED_TRACE(jacobian ? "jacobian" : "no jacobian");
    // Built anew for each flavour, so the evaluation counter starts from zero.
    const gaussian_model model = velk_test::correlated_gaussian();
    const Eigen::VectorXd& mean = model.mean;
    std::vector<double> x = {3.0, 1.0, -2.0};
    std::vector<int> no_ints;
    // The flag is a template argument and cannot come from the loop variable, hence one
    // instantiation per branch.
    const double lp = jacobian ? damped_newton_step<true>(model, x, no_ints)
                               : damped_newton_step<false>(model, x, no_ints);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(mean[i], x[i], 1e-6) << i;
    EXPECT_NEAR(0.0, lp, 1e-10);  // the maximum, constants dropped
    // For three coordinates this is 1 + 12 + 1 = 14: the derivative work and a single trial.
    EXPECT_EQ(1 + 4 * 3 + 1, model.evaluations);  // the full step is taken
  }
}

TEST(DampedNewtonStep, UphillOnAMinimumOfTheLogDensity) {
  // lp = x^2 / 2 has a positive Hessian; made negative, the direction
  // still increases lp, and the full step doubles x.
  const lambda_model model(1, [](const auto& x) { return 0.5 * (x[0] * x[0]); });
  std::vector<double> x = {1.0};
  std::vector<int> no_ints;
  // At x = 1 gradient and curvature are both 1, so the step is +1, and lp rises from 0.5 to 2^2 /
  // 2 = 2.
  const double lp = damped_newton_step<false>(model, x, no_ints);
  EXPECT_NEAR(2.0, x[0], 1e-9);
  EXPECT_NEAR(2.0, lp, 1e-8);
}

// lp = -(x - 3)^2 / 2 from 0, so the full step lands on 3; trials beyond
// 0.5 are bad. alpha = 1, 1/2, 1/4 are refused and 1/8 (x = 0.375) is
// accepted: 5 Hessian evaluations and 4 trials.
struct bounded_quadratic {
  enum kind { domain_error, nan_value } failure;
  // Shared, so copies of the functor add to one counter and the test can read it from its own
  // copy; it can also be changed in the const call operator.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  template <typename V>
  scalar_of<V> operator()(const V& x) const {
    // Counted before the failure check, so refused trials are included.
    ++*calls;
    if (val(x[0]) > 0.5) {
      if (failure == domain_error) throw std::domain_error("too far");
      // Multiplying by x[0] keeps the model's scalar type while making the value NaN.
      return x[0] * nan;
    }
    return -0.5 * ((x[0] - 3.0) * (x[0] - 3.0));
  }
};

template <bool jacobian>
void expect_first_trial_inside_accepted(bounded_quadratic::kind failure) {
  const bounded_quadratic f{failure};
  const lambda_model model(1, f);
  std::vector<double> x = {0.0};
  std::vector<int> no_ints;
  const double lp = damped_newton_step<jacobian>(model, x, no_ints);
  // The full step is 3, so alpha = 1/8 gives 0.375, which is 2.625 short of the maximum.
  EXPECT_NEAR(0.375, x[0], 1e-12);
  EXPECT_NEAR(-0.5 * 2.625 * 2.625, lp, 1e-10);
  EXPECT_EQ(9, *f.calls);
}

TEST(DampedNewtonStep, DomainErrorInATrialHalvesTheStep) {
  expect_first_trial_inside_accepted<true>(bounded_quadratic::domain_error);
}

// Ordered comparisons with NaN are false, so an acceptance test that only asks whether the trial
// is worse would let it through.
TEST(DampedNewtonStep, NanTrialIsNeverAcceptedAsAnImprovement) {
  expect_first_trial_inside_accepted<false>(bounded_quadratic::nan_value);
}

TEST(DampedNewtonStep, EveryTrialRejectedKeepsThePointAfter167Trials) {
  // Every evaluation after the Hessian's five fails.
  auto calls = std::make_shared<int>(0);
  const lambda_model model(1, [calls](const auto& x) {
    if (++*calls > 5) throw std::domain_error("rejected");
    return -0.5 * ((x[0] - 3.0) * (x[0] - 3.0));
  });
  std::vector<double> x = {0.0};
  std::vector<int> no_ints;
  const double lp = damped_newton_step<false>(model, x, no_ints);
  // Exact, since x must keep its original value rather than land on a tiny step. Halving from 1,
  // the 167th trial has alpha = 2^-166, about 1e-50.
  EXPECT_EQ(0.0, x[0]);
  EXPECT_EQ(-4.5, lp);
  EXPECT_EQ(5 + 167, *calls);
}

// The floor itself is refused: a value of exactly -1e100 throws, as do lower values, minus
// infinity and NaN.
TEST(DampedNewtonStep, UnusablePointIsKeptAndReported) {
  const struct {
    const char* name;
    double value;
    const char* shown;
  } cases[] = {
      {"at -1e100", -1e100, "-1e+100"},
      {"below", -1e200, "-1e+200"},
      {"negative infinity", -inf, "-inf"},
      {"NaN", nan, "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double value = c.value;
    // At the test point the quadratic term is only 0.15625, which rounding loses beside 1e100, so
    // the message shows the bare value.
    const lambda_model model(2, [value](const auto& x) {
      return value - 0.5 * (x[0] * x[0] + x[1] * x[1]);
    });
    std::vector<double> x = {0.5, -0.25};
    std::vector<int> no_ints;
    try {
      damped_newton_step<false>(model, x, no_ints);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string("velk::optimization::damped_newton_step: log "
                            "density at the current point is ") +
                    c.shown +
                    ", but must be above -1e+100; no Newton step can be taken",
                e.what());
    }
    EXPECT_EQ(0.5, x[0]);
    EXPECT_EQ(-0.25, x[1]);
  }

  // Just above the floor the step is taken.
  const lambda_model model(1, [](const auto& x) {
    return -9e99 - 0.5 * (x[0] * x[0]);
  });
  std::vector<double> x = {0.5};
  std::vector<int> no_ints;
  // Both the start and the trial round to -9e99, so x reaching 0 shows that a trial equal to the
  // current value is accepted.
  EXPECT_EQ(-9e99, damped_newton_step<false>(model, x, no_ints));
  EXPECT_NEAR(0.0, x[0], 1e-9);
}

TEST(DampedNewtonStep, OtherErrorsOfATrialPassThrough) {
  auto calls = std::make_shared<int>(0);
  const lambda_model model(1, [calls](const auto& x) {
    // The sixth evaluation is the first trial, because one coordinate needs five for the
    // derivatives.
    if (++*calls > 5) throw std::runtime_error("broken");
    return -1.0 * (x[0] * x[0]);
  });
  std::vector<double> x = {1.0};
  std::vector<int> no_ints;
  EXPECT_THROW(damped_newton_step<true>(model, x, no_ints), std::runtime_error);
  // The caller's point must not be overwritten before a trial has been accepted.
  EXPECT_EQ(1.0, x[0]);
}

TEST(DampedNewtonStep, NoParametersLeavesTheEmptyPoint) {
  const lambda_model model(0, [](const auto& x) {
    return scalar_of<decltype(x)>(-2.5);
  });
  std::vector<double> x;
  std::vector<int> no_ints;
  EXPECT_EQ(-2.5, damped_newton_step<false>(model, x, no_ints));
  EXPECT_TRUE(x.empty());
}

TEST(DampedNewtonStep, ImprovesTheKorvexDensityInBothFlavours) {
  const auto model = velk_test::small_korvex();
  std::vector<int> no_ints;
  std::vector<double> grad;
  for (bool jacobian : {false, true}) {
    SCOPED_TRACE(jacobian ? "jacobian" : "no jacobian");
    const std::vector<double> x0 = velk_test::korvex_point();
    std::vector<double> x = x0;
    // The starting value uses the same Jacobian flag as the step; otherwise the two densities
    // would differ by the log-Jacobian and could not be compared.
    const double lp0 =
        jacobian
            ? velk::model::log_prob_grad<true, true>(model, x, no_ints, grad)
            : velk::model::log_prob_grad<true, false>(model, x, no_ints, grad);
    const double lp = jacobian ? damped_newton_step<true>(model, x, no_ints)
                               : damped_newton_step<false>(model, x, no_ints);
    EXPECT_GT(lp, lp0);
    EXPECT_NE(x0, x);
    const double lp_at_x =
        jacobian
            ? velk::model::log_prob_grad<true, true>(model, x, no_ints, grad)
            : velk::model::log_prob_grad<true, false>(model, x, no_ints, grad);
    // Exact equality requires the returned value to belong to the final x, not to a neighbouring
    // trial or an estimate.
    EXPECT_EQ(lp_at_x, lp);
  }
}

}  // namespace
