/*
 * Compares the Hessian that grad_hess_log_prob builds from finite differences of the gradient with
 * closed forms, and for the korvex model with a second finite-difference routine. The point x is
 * passed as a mutable vector, so several tests also check that it comes back unchanged. The
 * Hessian is a flat vector of n * n entries. The remaining tests pin down the side effects: how
 * many evaluations are made, which of them prints, and what happens when the model throws.
 */
#include "lambda_model.hpp"
#include "targets.hpp"

#include <velk/math/rev.hpp>
#include <velk/model/log_prob_grad.hpp>
#include <velk/model/model_functional.hpp>
#include <velk/optimization/grad_hess_log_prob.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velk::model::grad_hess_log_prob;
using velk_test::gaussian_model;

TEST(GradHessLogProb, GaussianHessianIsTheNegativePrecision) {
  const gaussian_model model = velk_test::correlated_gaussian();
  const Eigen::VectorXd& mean = model.mean;
  const std::vector<double> x = {0.25, 3.0, -1.5};
  std::vector<double> x_copy = x;
  std::vector<int> no_ints;
  std::vector<double> gradient, hessian;
  const double lp =
      grad_hess_log_prob<true, false>(model, x_copy, no_ints, gradient, hessian);

  // With r = x - mean and P the precision, the log density without its constant is -r'Pr / 2, its
  // gradient is -P r and its Hessian is -P.
  const Eigen::VectorXd r = Eigen::Map<const Eigen::VectorXd>(x.data(), 3) - mean;
  EXPECT_NEAR(-0.5 * r.dot(model.precision * r), lp, 1e-12);
  const Eigen::VectorXd expected_gradient = -(model.precision * r);
  ASSERT_EQ(3u, gradient.size());
  ASSERT_EQ(9u, hessian.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(expected_gradient[i], gradient[i], 1e-12) << i;
    // The Hessian gets a looser tolerance than the gradient because differencing divides the
    // rounding error of the gradients by the step.
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(-model.precision(i, j), hessian[3 * i + j], 1e-6)
          << i << ", " << j;
  }
  EXPECT_EQ(x, x_copy);  // bit for bit
  // One evaluation at x gives the value and gradient, then each coordinate takes four shifted
  // gradients, since the centre point has weight zero in the five-point rule. For three
  // coordinates that makes 13.
  EXPECT_EQ(1 + 4 * 3, model.evaluations);
}

TEST(GradHessLogProb, SeparableDensityHasNoCrossTerms) {
  // lp = -(x0^4 + 2 x1^4) / 4 + x0 x0 x0: the five-point rule is exact for
  // the cubic gradient, so the diagonal is -3 x0^2 + 6 x0 and -6 x1^2.
  const velk_test::lambda_model model(2, [](const auto& x) {
    return -0.25 * (x[0] * x[0] * x[0] * x[0] +
                    2 * (x[1] * x[1] * x[1] * x[1])) +
           x[0] * x[0] * x[0];
  });
  std::vector<double> x = {0.7, -1.3};
  std::vector<int> no_ints;
  std::vector<double> gradient, hessian;
  grad_hess_log_prob<true, true>(model, x, no_ints, gradient, hessian);
  // At x0 = 0.7 this is -1.47 + 4.2 = 2.73, and at x1 = -1.3 the next one is -10.14.
  EXPECT_NEAR(-3 * 0.49 + 6 * 0.7, hessian[0], 1e-9);
  EXPECT_NEAR(-6 * 1.69, hessian[3], 1e-9);
  EXPECT_NEAR(0.0, hessian[1], 1e-9);
  EXPECT_NEAR(0.0, hessian[2], 1e-9);
  EXPECT_EQ(hessian[1], hessian[2]);
}

TEST(GradHessLogProb, OnlyTheFirstEvaluationPrints) {
  const velk_test::lambda_model model(
      2, [](const auto& x) { return -1.0 * (x[0] * x[0] + x[1] * x[1]); },
      "evaluated;");
  std::vector<double> x = {1.0, 2.0};
  std::vector<int> no_ints;
  std::vector<double> gradient, hessian;
  std::stringstream msgs;
  // The model prints whenever it is handed a stream, so passing msgs on to the shifted evaluations
  // as well would repeat the text, nine times in all for two coordinates.
  grad_hess_log_prob<true, false>(model, x, no_ints, gradient, hessian, &msgs);
  EXPECT_EQ("evaluated;", msgs.str());
}

TEST(GradHessLogProb, ModelErrorsPassThrough) {
  // The perturbation +2h of x0 crosses the model's bound.
  Eigen::VectorXd mean = Eigen::VectorXd::Zero(2);
  const gaussian_model model(mean, Eigen::MatrixXd::Identity(2, 2), 0, 1.0);
  std::vector<double> x = {0.999, 0.0};
  std::vector<int> no_ints;
  std::vector<double> gradient, hessian;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_THROW((grad_hess_log_prob<true, false>(model, x, no_ints, gradient,
                                                hessian)),
               std::domain_error);
  // The coordinate being shifted must hold its starting value again even though the exception cut
  // the differencing short.
  EXPECT_EQ(0.999, x[0]);
}

// On the korvex model: the Jacobian switch changes the value by the
// log-Jacobian, and the five-point Hessian agrees with the library's
// central-difference one.
TEST(GradHessLogProb, KorvexModelAgreesWithCentralDifferences) {
  const auto model = velk_test::small_korvex();
  std::vector<double> x = velk_test::korvex_point();
  std::vector<int> no_ints;
  std::vector<double> gradient, hessian, gradient_plain, hessian_plain;
  const double lp =
      grad_hess_log_prob<true, true>(model, x, no_ints, gradient, hessian);
  const double lp_plain = grad_hess_log_prob<true, false>(
      model, x, no_ints, gradient_plain, hessian_plain);
  // Each side is a difference of two flavours at the same x, so constants dropped from one side
  // but kept on the other cancel out.
  EXPECT_NEAR(model.log_prob_jacobian(x, no_ints, nullptr) -
                  model.log_prob(x, no_ints, nullptr),
              lp - lp_plain, 1e-9);

  const Eigen::VectorXd xe = Eigen::Map<Eigen::VectorXd>(x.data(), 12);
  double fx;
  Eigen::VectorXd grad_fx;
  Eigen::MatrixXd reference;
  velk::math::internal::finite_diff_hessian_auto(
      velk::model::model_functional<korvex_model_namespace::korvex_model>(
          model, nullptr),
      xe, fx, grad_fx, reference);
  EXPECT_NEAR(fx, lp, 1e-10);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(grad_fx[i], gradient[i], 1e-10) << i;
    for (int j = 0; j < 12; ++j) {
      // Both matrices are approximations, so the tolerance grows with the entry: a reference of 50
      // allows a gap of 5.1e-3.
      EXPECT_NEAR(reference(i, j), hessian[12 * i + j],
                  1e-4 * (1 + std::fabs(reference(i, j))))
          << i << ", " << j;
      // Symmetry is required exactly, not just within the tolerance above.
      EXPECT_EQ(hessian[12 * i + j], hessian[12 * j + i]);
    }
  }
}

}  // namespace
