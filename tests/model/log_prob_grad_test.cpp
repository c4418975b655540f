/*
 * Compares log_prob_grad with central differences of the plain double density for each mix of
 * dropped constants and Jacobian, through both the std::vector and the Eigen form. Further tests
 * cover gradients of the wrong length, a failing model, points that are too short and a model
 * without parameters. After each checked call the tape must be empty, and after a failure the
 * caller's gradient must be unchanged.
 */
#include "function_model.hpp"
#include "toy_model.hpp"

#include <velk/math/rev.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using toy_model_namespace::toy_model;
using velk::math::tape;
using velk::model::log_prob_grad;

const std::vector<double> y_data = {0.5, -1.0, 2.0, 1.25};

// Heap objects are checked along with the two node stacks, so that leftovers of either kind are
// noticed.
bool tape_is_empty() {
  return tape().chain_stack.empty() && tape().passive_stack.empty() &&
         tape().heap_object_stack.empty();
}

// Central differences of the model's double log density (constants kept;
// they cancel) with the Jacobian switch given.
std::vector<double> finite_diffs(const toy_model& model, bool jacobian,
                                 std::vector<double> x) {
  std::vector<int> no_ints;
  std::vector<double> g(x.size());
  // A larger step raises the truncation error, which grows with h squared, while a smaller one
  // magnifies rounding in the subtraction below.
  const double h = 1e-6;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double x0 = x[k];
    x[k] = x0 + h;
    const double plus = jacobian ? model.log_prob_jacobian(x, no_ints, nullptr)
                                 : model.log_prob(x, no_ints, nullptr);
    x[k] = x0 - h;
    const double minus = jacobian ? model.log_prob_jacobian(x, no_ints, nullptr)
                                  : model.log_prob(x, no_ints, nullptr);
    // Restored from the saved value, because adding and subtracting h need not return exactly to
    // x0, and the next coordinate must start from the original point.
    x[k] = x0;
    g[k] = (plus - minus) / (2 * h);
  }
  return g;
}

// Checks one choice of the two switches at one point: the gradient against finite differences, the
// value against the double density, and the Eigen form against the vector form.
template <bool propto, bool jacobian>
void expect_gradient_matches(const toy_model& model,
                             const std::vector<double>& x) {
  std::vector<int> no_ints;
  std::vector<double> x_copy = x;
  // finite_diffs takes its point by value, so its steps do not disturb x.
  const std::vector<double> fd = finite_diffs(model, jacobian, x);

  std::vector<double> grad;
  const double lp = log_prob_grad<propto, jacobian>(model, x, no_ints, grad);
  EXPECT_TRUE(tape_is_empty());
  ASSERT_EQ(grad.size(), x.size());
  // The tolerance is absolute near 0 and relative for large entries: a slope of 99 may be off by
  // 1e-4.
  for (std::size_t k = 0; k < x.size(); ++k)
    EXPECT_NEAR(grad[k], fd[k], 1e-6 * (1 + std::fabs(fd[k]))) << "entry " << k;

  // The double density keeps the constant of each normal term, while the propto value lacks it and
  // so lies higher by 9 * 0.9189, about 8.27. Without propto nothing is added.
  const double expected =
      (jacobian ? model.log_prob_jacobian(x_copy, no_ints, nullptr)
                : model.log_prob(x_copy, no_ints, nullptr)) +
      (propto ? 9 * 0.9189385332046728 : 0.0);  // nine normal terms
  EXPECT_NEAR(lp, expected, 1e-11);

  // The Eigen form computes the same thing.
  const Eigen::VectorXd xe =
      Eigen::Map<const Eigen::VectorXd>(x.data(), x.size());
  Eigen::VectorXd grad_e;
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // template arguments.
  EXPECT_EQ((log_prob_grad<propto, jacobian>(model, xe, grad_e)), lp);
  EXPECT_TRUE(tape_is_empty());
  ASSERT_EQ(grad_e.size(), static_cast<Eigen::Index>(x.size()));
  for (std::size_t k = 0; k < x.size(); ++k) EXPECT_EQ(grad_e(k), grad[k]);
}

TEST(LogProbGrad, GradientMatchesFiniteDifferencesInEveryFlavour) {
  const toy_model model(y_data);
  const std::vector<std::vector<double>> points = {
      {0.3, -0.4, 0.2, -1.1, 0.7, 1.9},
      {-2.0, 1.0, -3.0, 0.0, 2.5, -0.1},
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
  };
  for (std::size_t p = 0; p < points.size(); ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    {
      SCOPED_TRACE("propto, jacobian");
      expect_gradient_matches<true, true>(model, points[p]);
    }
    {
      SCOPED_TRACE("propto, no jacobian");
      expect_gradient_matches<true, false>(model, points[p]);
    }
    {
      SCOPED_TRACE("constants kept, jacobian");
      expect_gradient_matches<false, true>(model, points[p]);
    }
    {
      SCOPED_TRACE("constants kept, no jacobian");
      expect_gradient_matches<false, false>(model, points[p]);
    }
  }
}

TEST(LogProbGrad, GradientOfTheWrongLengthIsResized) {
  const toy_model model(y_data);
  // The lengths 17 here and 2 below cover shrinking and growing to the six parameters.
  std::vector<double> grad(17, 5.0);
  log_prob_grad<true, true>(model, std::vector<double>(6, 0.1), {}, grad);
  EXPECT_EQ(grad.size(), 6u);
  Eigen::VectorXd grad_e = Eigen::VectorXd::Zero(2);
  log_prob_grad<true, true>(model, Eigen::VectorXd::Constant(6, 0.1), grad_e);
  EXPECT_EQ(grad_e.size(), 6);
}

TEST(LogProbGrad, AFailingModelLeavesTheTapeEmptyAndTheGradientUntouched) {
  const toy_model model(y_data);
  // The second value drives the scale to 0, in line with exp(-infinity) = 0, so the model throws
  // partway through its evaluation, when nodes may already be on the tape.
  std::vector<double> x = {
      0.3, -std::numeric_limits<double>::infinity(), 0.2, -1.1, 0.7, 1.9};
  // The length of 2 is wrong on purpose: a resize before the failure would show as clearly as a
  // changed value.
  std::vector<double> grad = {1.0, 2.0};
  try {
    log_prob_grad<true, true>(model, x, {}, grad);
    FAIL() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(),
                 "Exception: normal_lpdf: Scale parameter is 0, but must be "
                 "positive! (in 'toy.velk', line 11, column 2 to column 64)");
  }
  EXPECT_TRUE(tape_is_empty());
  EXPECT_EQ(grad, (std::vector<double>{1.0, 2.0}));

  Eigen::VectorXd xe = Eigen::Map<Eigen::VectorXd>(x.data(), x.size());
  Eigen::VectorXd grad_e = Eigen::VectorXd::Constant(2, 3.0);
  EXPECT_THROW((log_prob_grad<true, false>(model, xe, grad_e)),
               std::domain_error);
  EXPECT_TRUE(tape_is_empty());
  EXPECT_EQ(grad_e, Eigen::VectorXd::Constant(2, 3.0));
}

TEST(LogProbGrad, AShortPointEndsInTheModelsOwnError) {
  const toy_model model(y_data);
  std::vector<double> grad = {9.0};
  // The model needs six values, so these lengths stop it at the very start, after one value and
  // just one short of the end.
  for (std::size_t n : {0u, 1u, 5u}) {
    SCOPED_TRACE(n);
    try {
      log_prob_grad<true, true>(model, std::vector<double>(n, 0.5), {}, grad);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      // Only a part of the message is compared, so text around it may differ.
      EXPECT_NE(std::string(e.what()).find("no more scalars to read"),
                std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(tape_is_empty());
    EXPECT_EQ(grad, std::vector<double>{9.0});

    // The Eigen form takes its length from its input too.
    Eigen::VectorXd grad_e = Eigen::VectorXd::Constant(1, 9.0);
    // The point has to fail in the same way here, and the one-element gradient must again survive.
    try {
      log_prob_grad<true, true>(model, Eigen::VectorXd::Constant(n, 0.5),
                                grad_e);
      FAIL() << "no exception (Eigen form)";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("no more scalars to read"),
                std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(tape_is_empty());
    EXPECT_EQ(grad_e, Eigen::VectorXd::Constant(1, 9.0));
  }
}

TEST(LogProbGrad, AModelWithoutParametersGivesAnEmptyGradient) {
  const velk_test::function_model model(0, velk_test::density::quadratic);
  // Three old entries must disappear, since a gradient for no parameters has length 0. The
  // quadratic sum over no values is exactly 0.
  std::vector<double> grad(3, 1.0);
  EXPECT_EQ((log_prob_grad<true, true>(model, std::vector<double>(), {}, grad)),
            0.0);
  EXPECT_TRUE(grad.empty());
  EXPECT_TRUE(tape_is_empty());
}

}  // namespace
