/*
 * Runs BFGSLineSearch, which minimizes the negative log density of a model, on a Gaussian with a
 * known mode and on the korvex model. The constructor evaluates the start point and throws if it
 * is unusable. After that step is called until it returns something other than 0: positive codes
 * end the run normally and negative ones report failure. The typed test covers both update rules
 * with and without the Jacobian, and the others check the passed settings, the message stream and
 * agreement with the model's own gradient.
 */
#include "targets.hpp"

#include <velk/model/log_prob_grad.hpp>
#include <velk/optimization/bfgs_line_search.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using velk::model::model_base;
using namespace velk::optimization;
using velk_test::correlated_gaussian;
using velk_test::gaussian_model;

// Packs the update rule and the Jacobian flag into one type, because a typed test receives a
// single type parameter.
template <typename Rule, bool jacobian>
struct arrangement {
  using rule = Rule;
  static constexpr bool jac = jacobian;
};

template <typename A>
class BFGSLineSearchArrangements : public ::testing::Test {};
using Arrangements =
    ::testing::Types<arrangement<LBFGSUpdate<>, false>,
                     arrangement<LBFGSUpdate<>, true>,
                     arrangement<BFGSUpdate_HInv<>, false>,
                     arrangement<BFGSUpdate_HInv<>, true>>;
// The rule, and whether the Jacobian is included.
struct arrangement_name {
  // Builds readable test names such as BFGSUpdate_HInv_jacobian. A rule not listed here falls back
  // to its index, which keeps the names distinct.
  template <typename A>
  static std::string GetName(int index) {
    std::string rule;
    if (std::is_same<typename A::rule, LBFGSUpdate<>>::value)
      rule = "LBFGSUpdate";
    else if (std::is_same<typename A::rule, BFGSUpdate_HInv<>>::value)
      rule = "BFGSUpdate_HInv";
    else
      return std::to_string(index);
    return A::jac ? rule + "_jacobian" : rule;
  }
};
TYPED_TEST_SUITE(BFGSLineSearchArrangements, Arrangements, arrangement_name);

TYPED_TEST(BFGSLineSearchArrangements, FindsTheModeOfAGaussian) {
  using Rule = typename TypeParam::rule;
  const gaussian_model model = correlated_gaussian();
  std::stringstream msgs;
  BFGSLineSearch<model_base, Rule, double, Eigen::Dynamic, TypeParam::jac>
      optimizer(model, {5.0, 5.0, 5.0}, {}, LSOptions<>(),
                ConvergenceOptions<>(), Rule(), &msgs);
  // The one evaluation so far is the start point's, made by the constructor.
  EXPECT_EQ(1u, optimizer.objective().evaluations());
  int code = 0;
  while (code == 0) code = optimizer.step();
  EXPECT_GT(code, 0);
  EXPECT_NE(max_iterations_reached, code);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(model.mean[i], optimizer.current_x()[i], 1e-5) << i;
  // Every evaluation of the model went through the adaptor's count.
  EXPECT_EQ(static_cast<std::uint64_t>(model.evaluations),
            optimizer.objective().evaluations());
  EXPECT_EQ("", msgs.str());
}

TEST(BFGSLineSearch, TakesOverTheSettingsAndTheRule) {
  const gaussian_model model = correlated_gaussian();
  LSOptions<> ls;
  ls.init_alpha = 0.5;
  ConvergenceOptions<> conv;
  conv.max_iterations = 1;
  // The convergence comparisons are strict and their quantities cannot be negative, so a tolerance
  // of 0 never passes. That leaves the limit of 1 to end the first step.
  conv.tol_obj = conv.tol_grad = conv.tol_param = 0;
  BFGSLineSearch<model_base, LBFGSUpdate<>> optimizer(
      model, {5.0, 5.0, 5.0}, {}, ls, conv, LBFGSUpdate<>(2));
  EXPECT_EQ(2u, optimizer.update_rule.history.capacity());
  EXPECT_EQ(max_iterations_reached, optimizer.step());
  // The first step length comes from the options handed over, so 0.5 shows they were stored before
  // stepping.
  EXPECT_EQ(0.5, optimizer.initial_step_length());
}

TEST(BFGSLineSearch, UnusableStartPointThrowsAfterTheAdaptorsMessage) {
  const gaussian_model model = correlated_gaussian(1.5);
  std::stringstream msgs;
  try {
    // The start has 2 in its first coordinate, above the bound of 1.5. The model's explanation
    // goes to the stream, counting coordinates from 1, and the exception carries only the general
    // text.
    BFGSLineSearch<model_base, LBFGSUpdate<>> optimizer(
        model, {2.0, 0.0, 0.0}, {}, LSOptions<>(), ConvergenceOptions<>(),
        LBFGSUpdate<>(), &msgs);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Error evaluating initial BFGS point.", e.what());
  }
  EXPECT_EQ("gaussian_model: x[1] is 2, but must be less than or equal to 1.5\n",
            msgs.str());
}

// On the korvex model the mode may not exist (a group scale can collapse
// to zero), so the run is checked step by step rather than at its end: the
// objective never rises, the state is the model's, and the run ends.
TEST(BFGSLineSearch, DescendsOnTheKorvexModel) {
  const auto model = velk_test::small_korvex();
  std::vector<double> x0(model.num_params_r(), 0.1);
  std::stringstream msgs;
  BFGSLineSearch<model_base, LBFGSUpdate<>, double, Eigen::Dynamic, true>
      optimizer(model, x0, {}, LSOptions<>(), ConvergenceOptions<>(),
                LBFGSUpdate<>(), &msgs);
  int code = 0;
  while (code == 0) {
    code = optimizer.step();
    // A negative code means the search failed, so the comparison with the previous value is
    // skipped for that step.
    if (code < 0) break;
    EXPECT_LE(optimizer.current_f(), optimizer.previous_f())
        << "iteration " << optimizer.iteration_number();
    // Turns a run that never ends into a test failure instead of a hang.
    ASSERT_LT(optimizer.iteration_number(), 10000u);
  }
  EXPECT_NE(0, code);

  const Eigen::VectorXd x = optimizer.current_x();
  Eigen::VectorXd grad;
  const double lp =
      velk::model::log_prob_grad<true, true>(model, x, grad, nullptr);
  // Compared exactly: the optimizer's state must be the model's own result at the final point with
  // only the sign changed, not a value left over from a rejected trial point.
  EXPECT_EQ(-lp, optimizer.current_f());
  for (Eigen::Index i = 0; i < x.size(); ++i)
    EXPECT_EQ(-grad[i], optimizer.current_gradient()[i]) << i;
}

}  // namespace
