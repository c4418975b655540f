// Welford's one-pass estimators against a two-pass computation, on draws
// with a large common offset where a sum-of-squares formula cancels.

#include <velk/mcmc/welford_covar_estimator.hpp>
#include <velk/mcmc/welford_var_estimator.hpp>

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using velk::mcmc::welford_covar_estimator;
using velk::mcmc::welford_var_estimator;

// Columns are draws: a common offset of 1e9 on top of spreads of order 1.
Eigen::MatrixXd offset_draws() {
  const int n = 3, count = 50;
  Eigen::MatrixXd draws(n, count);
  // The rows share a frequency but differ in phase and amplitude, so the covariances are not
  // trivial, and the last row also drifts by 0.1 per draw. Near 1e9 neighbouring doubles are about
  // 1.2e-7 apart, which limits how exactly the spreads are stored.
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < n; ++i)
      draws(i, k) = 1e9 + std::sin(1.7 * k + i) * (i + 1) + 0.1 * k * (i == 2);
  return draws;
}

// Subtracting the mean before multiplying keeps the products at the size of the spreads, so the
// offset does not cancel digits. The divisor is the draw count minus one, as for a sample
// covariance.
Eigen::MatrixXd two_pass_covariance(const Eigen::MatrixXd& draws) {
  const Eigen::VectorXd mean = draws.rowwise().mean();
  const Eigen::MatrixXd centred = draws.colwise() - mean;
  return centred * centred.transpose() / (draws.cols() - 1);
}

TEST(WelfordEstimators, MatchTwoPassDespiteALargeOffset) {
  const Eigen::MatrixXd draws = offset_draws();
  const Eigen::MatrixXd expected = two_pass_covariance(draws);
  welford_var_estimator var(draws.rows());
  welford_covar_estimator covar(draws.rows());
  for (Eigen::Index k = 0; k < draws.cols(); ++k) {
    var.add_draw(draws.col(k));
    covar.add_draw(draws.col(k));
  }
  EXPECT_EQ(var.num_samples(), draws.cols());
  EXPECT_EQ(covar.num_samples(), draws.cols());
  Eigen::VectorXd v(draws.rows());
  var.sample_variance(v);
  Eigen::MatrixXd c(draws.rows(), draws.rows());
  covar.sample_covariance(c);
  // Sums of squares of 1e9-sized values would lose every digit here; the
  // running deviations keep about 1e-7 relative.
  for (Eigen::Index i = 0; i < draws.rows(); ++i) {
    EXPECT_NEAR(v[i], expected(i, i), 1e-6 * expected(i, i)) << "var " << i;
    // The tolerance is taken from the norm of the whole matrix, because an off-diagonal entry can
    // be close to zero, where a bound relative to itself would be too strict.
    for (Eigen::Index j = 0; j < draws.rows(); ++j)
      EXPECT_NEAR(c(i, j), expected(i, j), 1e-6 * expected.norm())
          << "covar " << i << ", " << j;
  }
  // An absolute bound of about eight spacings between doubles at 1e9.
  EXPECT_NEAR(var.sample_mean()[0], draws.row(0).mean(), 1e-6);
}

TEST(WelfordEstimators, ResetStartsAFreshEstimate) {
  const Eigen::MatrixXd draws = offset_draws();
  welford_var_estimator var(draws.rows());
  welford_covar_estimator covar(draws.rows());
  // These draws lie between -36 and 0, about 1e9 away from the later ones. Any count, mean or
  // deviation left over after the reset would swamp variances of order 1.
  for (Eigen::Index k = 0; k < 10; ++k) {
    var.add_draw(Eigen::VectorXd::Constant(draws.rows(), -4.0 * k));
    covar.add_draw(Eigen::VectorXd::Constant(draws.rows(), -4.0 * k));
  }
  var.reset();
  covar.reset();
  EXPECT_EQ(var.num_samples(), 0);
  EXPECT_EQ(var.sample_mean(), Eigen::VectorXd::Zero(draws.rows()));
  // The reference uses only the last 20 columns, the same draws that both estimators receive after
  // the reset.
  const Eigen::MatrixXd tail = draws.rightCols(20);
  for (Eigen::Index k = 0; k < tail.cols(); ++k) {
    var.add_draw(tail.col(k));
    covar.add_draw(tail.col(k));
  }
  const Eigen::MatrixXd expected = two_pass_covariance(tail);
  Eigen::VectorXd v(draws.rows());
  var.sample_variance(v);
  Eigen::MatrixXd c(draws.rows(), draws.rows());
  covar.sample_covariance(c);
  EXPECT_NEAR(v[1], expected(1, 1), 1e-6 * expected(1, 1));
  // The covariance estimator's reset is also checked through an off-diagonal entry, which depends
  // on the running means of two coordinates.
  EXPECT_NEAR(c(0, 1), expected(0, 1), 1e-6 * expected.norm());
}

}  // namespace
