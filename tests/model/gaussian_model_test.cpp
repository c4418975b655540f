// The shared Gaussian test target: its flavours and its gradient.

#include <support/gaussian_model.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Variances 4 and 1 with covariance 1.8 give a correlation of 0.9, so an error in the off-diagonal
// terms shows in the tests. The 7.5 comes back as the log normalising constant, and 10 is the
// upper limit for x[1].
velk_test::gaussian_model correlated() {
  Eigen::VectorXd mean(2);
  mean << 1, -2;
  Eigen::MatrixXd cov(2, 2);
  cov << 4, 1.8, 1.8, 1;
  return velk_test::gaussian_model(mean, cov, 7.5, 10);
}

TEST(GaussianModel, FullDensityAndGradientMatchTheNormal) {
  velk_test::gaussian_model model = correlated();
  std::vector<double> x = {2, -1};
  std::vector<int> ints;
  std::vector<double> grad;
  const double lp = velk::model::log_prob_grad<false, false>(model, x, ints,
                                                             grad, nullptr);
  // The residual x - mean is (2 - 1, -1 + 2) = (1, 1).
  Eigen::Vector2d r(1, 1);
  const Eigen::Vector2d g = -model.precision * r;
  // The covariance determinant is 4 - 3.24 = 0.76. In two dimensions the normal constant is a
  // whole log(2 pi), not half of one.
  const double det = 4 * 1 - 1.8 * 1.8;
  const double expected = -0.5 * r.dot(model.precision * r)
                          - std::log(2 * M_PI) - 0.5 * std::log(det) + 7.5;
  EXPECT_NEAR(lp, expected, 1e-12);
  ASSERT_EQ(grad.size(), 2u);
  EXPECT_NEAR(grad[0], g[0], 1e-12);
  EXPECT_NEAR(grad[1], g[1], 1e-12);
  EXPECT_EQ(model.log_normalising_constant(), 7.5);
}

TEST(GaussianModel, ProptoKeepsOnlyTheQuadraticFormAndDoubleProptoIsZero) {
  velk_test::gaussian_model model = correlated();
  std::vector<double> x = {2, -1};
  std::vector<int> ints;
  std::vector<double> grad;
  const double lp = velk::model::log_prob_grad<true, true>(model, x, ints,
                                                           grad, nullptr);
  Eigen::Vector2d r(1, 1);
  EXPECT_NEAR(lp, -0.5 * r.dot(model.precision * r), 1e-12);
  // With double arguments even the quadratic form is a constant, so dropping constants leaves
  // exactly 0.
  EXPECT_EQ(model.log_prob_propto(x, ints, nullptr), 0.0);
}

TEST(GaussianModel, RejectRegionThrowsDomainError) {
  velk_test::gaussian_model model = correlated();
  // The first value exceeds the limit of 10; the message counts from 1 and so calls it x[1].
  std::vector<double> x = {10.5, 0};
  std::vector<int> ints;
  try {
    model.log_prob(x, ints, nullptr);
    FAIL() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(),
                 "gaussian_model: x[1] is 10.5, but must be less than or "
                 "equal to 10");
  }
}

}  // namespace
