/*
 * Drives BFGSMinimizer with small analytic objectives and checks its state after each step.
 * Initialize evaluates the start and sets the direction to steepest descent; each step then
 * searches along the direction, updates the inverse Hessian rule and tests for convergence. When a
 * search fails after the first iteration, the rule is reset and the same step tries once more
 * along steepest descent. An objective that can be told to fail makes these paths repeatable, and
 * most of the checks run for both the limited-memory and the dense rule.
 */
#include "update_pairs.hpp"

#include <velk/optimization/bfgs_minimizer.hpp>
#include <velk/optimization/bfgs_update_hinv.hpp>
#include <velk/optimization/lbfgs_update.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace velk::optimization;
using Vec = Eigen::VectorXd;

// Rosenbrock's function 100 (x1 - x0^2)^2 + (1 - x0)^2, minimum 0 at
// (1, 1). The next *fail_next evaluations fail.
struct rosenbrock {
  // Both counters are shared pointers, so copies of the functor use the same ones. A test can then
  // order failures, or read the count, through its own object after handing it to a minimizer.
  std::shared_ptr<int> fail_next = std::make_shared<int>(0);
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  int operator()(const Vec& x, double& f, Vec& g) {
    ++*calls;
    if (*fail_next > 0) {
      // A failed evaluation is counted in calls but leaves f and g untouched. The nonzero return
      // is what tells the minimizer that they are unusable.
      --*fail_next;
      return 1;
    }
    // At the usual start (-1.2, 1): a = 1 - 1.44 = -0.44 and b = 2.2, so f = 19.36 + 4.84 = 24.2,
    // the value a later test expects to find unchanged.
    const double a = x[1] - x[0] * x[0], b = 1 - x[0];
    f = 100 * a * a + b * b;
    g.resize(2);
    g[0] = -400 * a * x[0] - 2 * b;
    g[1] = 200 * a;
    return 0;
  }
};

// f(x) = x' A x / 2 in two dimensions.
struct quadratic {
  int operator()(const Vec& x, double& f, Vec& g) const {
    Eigen::Matrix2d A;
    A << 4, 1, 1, 3;
    // A is symmetric, so A x is the gradient and f is half of x.g. At (1, -2) the gradient is (2,
    // -5) and f = 0.5 * (2 + 10) = 6.
    g = A * x;
    f = 0.5 * x.dot(g);
    return 0;
  }
};

template <typename Rule>
using rosenbrock_minimizer = BFGSMinimizer<rosenbrock, Rule>;

template <typename Rule>
class BFGSMinimizerRules : public ::testing::Test {};
using Rules = ::testing::Types<LBFGSUpdate<>, BFGSUpdate_HInv<>>;
struct rule_name {
  template <typename Rule>
  static std::string GetName(int index) {
    if (std::is_same<Rule, LBFGSUpdate<>>::value) return "LBFGSUpdate";
    if (std::is_same<Rule, BFGSUpdate_HInv<>>::value) return "BFGSUpdate_HInv";
    return std::to_string(index);
  }
};
TYPED_TEST_SUITE(BFGSMinimizerRules, Rules, rule_name);

TYPED_TEST(BFGSMinimizerRules, RosenbrockReachesItsMinimum) {
  rosenbrock objective;
  rosenbrock_minimizer<TypeParam> minimizer(objective);
  minimizer.initialize({-1.2, 1.0});
  int code = 0;
  while (code == 0) {
    code = minimizer.step();
    ASSERT_GE(code, 0) << "iteration " << minimizer.iteration_number();
    // The step taken is alpha_prev p_prev.
    const Vec step = minimizer.current_x() - minimizer.previous_x();
    const Vec& p_prev = minimizer.previous_direction();
    EXPECT_NEAR(step.norm(), minimizer.last_step_norm(),
                1e-12 * (1 + step.norm()));
    // For two vectors the product of the norms equals the dot product only when they point the
    // same way, so this checks the direction of the step apart from its length.
    EXPECT_NEAR(step.norm() * p_prev.norm(), step.dot(p_prev),
                1e-12 * step.norm() * p_prev.norm());
    // The first search starts from the configured length. Later ones choose their own start, which
    // the next two checks keep within bounds.
    if (minimizer.iteration_number() == 1) {
      EXPECT_EQ(1e-3, minimizer.initial_step_length());
    }
    EXPECT_LE(minimizer.initial_step_length(), 1.0);
    // The factor just below 1 leaves room for rounding when the length sits exactly on its lower
    // bound.
    EXPECT_GE(minimizer.initial_step_length(), 1.01e-12 * (1 - 1e-15));
    ASSERT_LT(minimizer.iteration_number(), 1000u);
  }
  EXPECT_GT(code, 0);
  EXPECT_NE(max_iterations_reached, code);
  // The path is deterministic: any change to the line search, the update
  // or the order of the tests shows here.
  const bool limited = std::is_same<TypeParam, LBFGSUpdate<>>::value;
  // The two rules follow different paths and stop for different reasons: the limited-memory rule
  // on a small change of the objective, the dense one on the relative gradient.
  EXPECT_EQ(limited ? obj_converged : rel_grad_converged, code);
  EXPECT_EQ(limited ? 38u : 34u, minimizer.iteration_number());
  // The evaluation made by initialize is included, so the 38 limited-memory steps used 51 between
  // them.
  EXPECT_EQ(limited ? 52 : 48, *objective.calls);
  EXPECT_NEAR(1.0, minimizer.current_x()[0], 1e-4);
  EXPECT_NEAR(1.0, minimizer.current_x()[1], 1e-4);
  EXPECT_LT(minimizer.current_f(), 1e-8);
  EXPECT_EQ(*objective.calls, static_cast<int>(*minimizer.objective().calls));
}

TYPED_TEST(BFGSMinimizerRules, FirstStepIsSteepestDescentWithAReset) {
  quadratic objective;
  BFGSMinimizer<quadratic, TypeParam> minimizer(objective);
  minimizer.initialize({1.0, -2.0});
  const Vec g0 = minimizer.current_gradient();
  // No curvature is known yet, so the inverse Hessian acts as the identity. Here the direction is
  // (-2, 5).
  EXPECT_EQ(-g0, minimizer.current_direction());
  EXPECT_EQ(0u, minimizer.iteration_number());

  const int code = minimizer.step();
  EXPECT_EQ(0, code);
  EXPECT_EQ(1u, minimizer.iteration_number());
  EXPECT_EQ("", minimizer.note());
  EXPECT_EQ(1e-3, minimizer.initial_step_length());

  const Vec s = minimizer.current_x() - minimizer.previous_x();
  const Vec y = minimizer.current_gradient() - minimizer.previous_gradient();
  EXPECT_EQ(g0, minimizer.previous_gradient());
  // p_prev is -g0 over the reset factor y.y / s.y, and alpha_prev p_prev
  // still the step.
  const double factor = y.squaredNorm() / s.dot(y);
  const Vec p_prev = minimizer.previous_direction();
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(-g0[i] / factor, p_prev[i], 1e-12) << i;
    // The length reported by step_length belongs to the direction before rescaling, so dividing
    // the step by it gives back -g0 and not p_prev.
    EXPECT_NEAR(s[i] / minimizer.step_length(), -g0[i], 1e-9) << i;
  }
  EXPECT_NEAR(s.norm(), minimizer.last_step_norm(), 1e-15);
}

TYPED_TEST(BFGSMinimizerRules, FailedFirstSearchEndsAtOnce) {
  rosenbrock objective;
  rosenbrock_minimizer<TypeParam> minimizer(objective);
  minimizer.initialize({-1.2, 1.0});
  *objective.fail_next = 1000;
  // The first direction is already steepest descent, so a reset would change nothing and no retry
  // is made. That is why the note stays empty.
  EXPECT_EQ(line_search_failed, minimizer.step());
  EXPECT_EQ("", minimizer.note());
  EXPECT_EQ(1u, minimizer.iteration_number());
  EXPECT_EQ(12, *objective.calls);  // the start and eleven failures
  // After a failed search the point and its value are still those of the start. The iteration is
  // counted all the same.
  EXPECT_EQ(-1.2, minimizer.current_x()[0]);
  EXPECT_EQ(1.0, minimizer.current_x()[1]);
  EXPECT_DOUBLE_EQ(24.2, minimizer.current_f());
}

TYPED_TEST(BFGSMinimizerRules, FailedSearchResetsTheHessianAndRetries) {
  rosenbrock objective;
  rosenbrock_minimizer<TypeParam> minimizer(objective);
  minimizer.initialize({-1.2, 1.0});
  for (int k = 0; k < 3; ++k) ASSERT_EQ(0, minimizer.step());
  const Vec x_before = minimizer.current_x();
  const Vec g_before = minimizer.current_gradient();

  *objective.fail_next = 11;  // the bracketing phase gives up on the 11th
  const int code = minimizer.step();
  // Eleven failures use up the first search exactly, so the retry's first evaluation succeeds.
  EXPECT_GE(code, 0);
  EXPECT_EQ("LS failed, Hessian reset", minimizer.note());
  // The retry belongs to the same step, so the iteration number rises by one and not two.
  EXPECT_EQ(4u, minimizer.iteration_number());
  // After a reset the old step length says nothing about the new direction, so the search begins
  // again from the configured length.
  EXPECT_EQ(1e-3, minimizer.initial_step_length());
  EXPECT_EQ(x_before, minimizer.previous_x());

  // The retry went down the steepest descent from the same point, and the
  // rule was rebuilt from that one step.
  const Vec s = minimizer.current_x() - minimizer.previous_x();
  const Vec y = minimizer.current_gradient() - minimizer.previous_gradient();
  const double factor = y.squaredNorm() / s.dot(y);
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(-g_before[i], factor * minimizer.previous_direction()[i],
                1e-9 * g_before.norm())
        << i;
  const Vec direction = minimizer.current_direction();
  const velk_test::update_pair pair{s, y};
  // Rebuilds the expected matrix densely: the identity scaled by 1 / factor, then one update with
  // the new pair. With a single pair both rules describe this same matrix, so one expected
  // direction serves for both.
  const Eigen::MatrixXd H = velk_test::bfgs_inverse_update(
      (1 / factor) * Eigen::MatrixXd::Identity(2, 2), pair);
  const Vec expected = -(H * minimizer.current_gradient());
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(expected[i], direction[i], 1e-9 * (1 + expected.norm())) << i;
}

TEST(BFGSMinimizer, RetryLeavesASinglePairInTheLimitedMemoryHistory) {
  rosenbrock objective;
  rosenbrock_minimizer<LBFGSUpdate<>> minimizer(objective);
  minimizer.initialize({-1.2, 1.0});
  for (int k = 0; k < 4; ++k) ASSERT_EQ(0, minimizer.step());
  // Each successful step adds one pair, so the history has something to lose before the failure is
  // ordered.
  ASSERT_EQ(4u, minimizer.update_rule.history.size());
  *objective.fail_next = 11;
  minimizer.step();
  EXPECT_EQ("LS failed, Hessian reset", minimizer.note());
  // The four old pairs are gone and only the retry's own pair is left. Keeping any of them would
  // mix old curvature into the reset matrix.
  EXPECT_EQ(1u, minimizer.update_rule.history.size());
}

TEST(BFGSMinimizer, SecondFailureInOneStepEndsTheRun) {
  rosenbrock objective;
  rosenbrock_minimizer<LBFGSUpdate<>> minimizer(objective);
  minimizer.initialize({-1.2, 1.0});
  ASSERT_EQ(0, minimizer.step());
  const Vec x = minimizer.current_x();
  *objective.fail_next = 22;
  // 22 failures are two searches of eleven: the first attempt and its retry. A step gets just one
  // reset, so the second failure ends the run, with the note still showing that the reset took
  // place.
  EXPECT_EQ(line_search_failed, minimizer.step());
  EXPECT_EQ("LS failed, Hessian reset", minimizer.note());
  EXPECT_EQ(x, minimizer.current_x());
}

// One step on the quadratic from (1, -2) gives fixed values of the tested
// quantities; each row sets the tolerances so that a chosen set of tests
// holds and checks which code wins. "at" sets a tolerance equal to its
// quantity, which the strict comparison does not pass.
TEST(BFGSMinimizer, ConvergenceTestsInTheirOrder) {
  enum setting { holds, fails, at };
  struct row {
    const char* name;
    setting obj, grad, param;
    std::uint64_t max_iterations;
    setting rel_obj, rel_grad;
    int code;
  };
  // Read downwards, the rows switch off one test after another, which shows the order: objective
  // change, gradient norm, parameter change, iteration limit, relative objective, relative
  // gradient. In the first row everything holds and the objective wins.
  const row rows[] = {
      {"all hold", holds, holds, holds, 1, holds, holds, obj_converged},
      {"objective change equal to tol_obj", at, holds, holds, 1, holds, holds,
       grad_converged},
      {"gradient norm equal to tol_grad", fails, at, holds, 1, holds, holds,
       param_converged},
      {"parameter", fails, fails, holds, 1, holds, holds, param_converged},
      {"limit before the relative tests", fails, fails, fails, 1, holds, holds,
       max_iterations_reached},
      {"relative objective", fails, fails, fails, 5, holds, holds,
       rel_obj_converged},
      {"relative gradient", fails, fails, fails, 5, fails, holds,
       rel_grad_converged},
      {"none", fails, fails, fails, 5, fails, fails, step_ok},
      {"none, relative tolerances at their quantities", fails, fails, at, 5,
       fails, fails, step_ok},
  };

  // The options are set before initialize, and every row starts from the same point, so the
  // measured quantities are the same for the probe and for each row.
  auto one_step = [](const ConvergenceOptions<>& conv,
                     BFGSMinimizer<quadratic, LBFGSUpdate<>>& m) {
    m.conv_options = conv;
    m.initialize({1.0, -2.0});
    return m.step();
  };
  // With all tolerances at 0 no strict comparison passes, so the probe finishes its step without
  // converging and its state can be measured.
  ConvergenceOptions<> none;
  none.tol_obj = none.tol_grad = none.tol_param = 0;
  none.tol_rel_obj = none.tol_rel_grad = 0;
  BFGSMinimizer<quadratic, LBFGSUpdate<>> probe{quadratic()};
  ASSERT_EQ(step_ok, one_step(none, probe));
  const double eps = std::numeric_limits<double>::epsilon();
  const double obj = std::fabs(probe.previous_f() - probe.current_f());
  const double grad = probe.current_gradient().norm();
  const double param = (probe.current_x() - probe.previous_x()).norm();
  // The change is divided by the largest of 1 and the two absolute values. The floor of 1 keeps
  // the ratio from growing without limit when f is close to 0.
  const double rel_obj = obj / std::max({1.0, std::fabs(probe.current_f()),
                                         std::fabs(probe.previous_f())});
  // The direction is minus the inverse Hessian times the gradient, so this is the gradient's
  // squared length as measured by the inverse Hessian.
  const double rel_grad = -probe.current_direction().dot(
                              probe.current_gradient()) /
                          std::max(1.0, std::fabs(probe.current_f()));
  // Were this 0, half and twice the quantity would be the same tolerance, and the settings could
  // not tell the cases apart.
  ASSERT_GT(rel_grad, 0);

  auto tol = [](setting s, double q) {
    // Twice the quantity passes the strict comparison, half of it does not, and the quantity
    // itself does not either.
    return s == holds ? 2 * q : s == fails ? 0.5 * q : q;
  };
  for (const row& r : rows) {
    ConvergenceOptions<> conv;
    conv.tol_obj = tol(r.obj, obj);
    conv.tol_grad = tol(r.grad, grad);
    conv.tol_param = tol(r.param, param);
    conv.max_iterations = r.max_iterations;
    // The relative tolerances count in units of machine epsilon, so the measured ratio is divided
    // by eps to land on the same scale.
    conv.tol_rel_obj = tol(r.rel_obj, rel_obj / eps);
    conv.tol_rel_grad = tol(r.rel_grad, rel_grad / eps);
    BFGSMinimizer<quadratic, LBFGSUpdate<>> m{quadratic()};
    EXPECT_EQ(r.code, one_step(conv, m)) << r.name;
  }
}

TEST(BFGSMinimizer, IterationLimitEndsTheNthStep) {
  rosenbrock objective;
  rosenbrock_minimizer<LBFGSUpdate<>> minimizer(objective);
  minimizer.initialize({-1.2, 1.0});
  minimizer.conv_options.max_iterations = 3;
  EXPECT_EQ(step_ok, minimizer.step());
  EXPECT_EQ(step_ok, minimizer.step());
  // The limit is met by the step that reaches it: with a limit of 3 the third call ends the run,
  // not a fourth.
  EXPECT_EQ(max_iterations_reached, minimizer.step());
}

TEST(BFGSMinimizer, ZeroLengthPointConvergesOnTheObjective) {
  auto constant = [](const Vec&, double& f, Vec& g) {
    f = 3;
    g.resize(0);
    return 0;
  };
  BFGSMinimizer<decltype(constant), LBFGSUpdate<>> minimizer(constant);
  minimizer.initialize({});
  // Without coordinates f stays at 3, so the change of 0 is below the default tol_obj. The
  // gradient norm is 0 too, but the objective is tested first.
  EXPECT_EQ(obj_converged, minimizer.step());
  EXPECT_EQ(3.0, minimizer.current_f());
}

TEST(BFGSMinimizer, UnusableStartPointThrows) {
  rosenbrock objective;
  *objective.fail_next = 1;
  rosenbrock_minimizer<BFGSUpdate_HInv<>> minimizer(objective);
  try {
    // The origin is an ordinary point with f = 1, so the ordered failure alone makes initialize
    // throw.
    minimizer.initialize({0.0, 0.0});
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Error evaluating initial BFGS point.", e.what());
  }
}

TEST(BFGSMinimizer, CodeStringsComeFromTheTable) {
  BFGSMinimizer<quadratic, LBFGSUpdate<>> minimizer{quadratic()};
  EXPECT_EQ("Convergence detected: gradient norm is below tolerance",
            minimizer.get_code_string(30));
  // A code outside the table gives a fixed text rather than an error.
  EXPECT_EQ("Unknown termination code", minimizer.get_code_string(41));
}

}  // namespace
