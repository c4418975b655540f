// The ADVI services recover Gaussian targets with known answers from their
// output rows: the mean row gives the mean, the draws the mean and the
// spread. The command line's defaults hold except for two settings:
//
// - tol_rel_obj 1e-9 instead of 0.01: the convergence tests compare the
//   relative ELBO change with the tolerance, and with a log normalising
//   constant of 1000 the ELBO changes by a few parts in 10^4 once it is
//   near, so the default stops the ascent at its third evaluation
//   (iteration 300), where the means are still off by 0.1-0.2 sd. The
//   small tolerance runs all 10000 iterations.
// - grad_samples 10 instead of 1, which shrinks the final iterate's
//   fluctuation about the optimum by about sqrt(10).
//
// Tolerances, measured over 40 seeds with these settings: the mean row's
// errors have rms 0.017-0.029, the draws' sample standard deviations
// relative errors of rms 0.027-0.045 (1000 draws contribute 1/sqrt(2000) =
// 0.022 of that), and the correlation of the full-rank fit 0.012. The
// bounds are 5 of those rms; the draws' sample mean adds its own
// Monte-Carlo sd, sd_i / sqrt(1000), to the fit's 0.03.

#include <services/advi/advi_harness.hpp>
#include <support/gaussian_model.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using velk_test::advi_run;
using velk_test::advi_settings;
using velk_test::family;

advi_settings recovery_settings() {
  advi_settings s;
  s.seed = 7;
  s.tol_rel_obj = 1e-9;
  s.grad_samples = 10;
  return s;
}

// Sample means and covariance of the draws' constrained values.
struct moments {
  Eigen::VectorXd mean;
  Eigen::MatrixXd cov;
};

moments draw_moments(const advi_run& r, int dim) {
  const int n = static_cast<int>(r.output.rows.size()) - 1;
  Eigen::MatrixXd x(n, dim);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < dim; ++i) x(k, i) = r.output.rows[k + 1][3 + i];
  moments m;
  m.mean = x.colwise().mean();
  const Eigen::MatrixXd centred = x.rowwise() - m.mean.transpose();
  m.cov = centred.transpose() * centred / n;
  return m;
}

TEST(AdviRecoveryService, BothFamiliesRecoverAnIndependentGaussian) {
  Eigen::VectorXd mu(3), sd(3);
  mu << 1.5, -2, 0.5;
  sd << 0.5, 2, 1;
  const double log_z = 1000;
  for (family f : {family::meanfield, family::fullrank}) {
    SCOPED_TRACE(velk_test::name_of(f));
    auto target = velk_test::gaussian_model::independent(mu, sd, log_z);
    advi_run r;
    run_service(f, target, recovery_settings(), r);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.output.rows.size(), 1001u);
    EXPECT_EQ(r.diagnostic.rows.back()[0], 10000);

    const moments m = draw_moments(r, 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(r.output.rows[0][3 + i], mu[i], 0.15);
      EXPECT_NEAR(m.mean[i], mu[i],
                  5 * std::sqrt(0.03 * 0.03 + sd[i] * sd[i] / 1000));
      EXPECT_NEAR(std::sqrt(m.cov(i, i)) / sd[i], 1, 0.25);
    }
    // The last ELBO estimate, from 100 draws at q = p, has sd sqrt(3 / 200)
    // = 0.12 about log Z.
    EXPECT_NEAR(r.diagnostic.rows.back()[2], log_z, 0.61);
    // log_p__ keeps the normalising constant: its mean over draws from
    // q = p is log Z minus the target's entropy, d / 2 (1 + log 2 pi) +
    // sum log sd, with sd sqrt(d / 2 / 1000) = 0.039 and about 0.05 more
    // from the fit's error in the spread.
    double mean_log_p = 0;
    for (std::size_t k = 1; k < r.output.rows.size(); ++k)
      mean_log_p += r.output.rows[k][1] / 1000;
    const double entropy =
        1.5 * (1 + std::log(2 * M_PI)) + sd.array().log().sum();
    EXPECT_NEAR(mean_log_p, log_z - entropy, 0.32);
  }
}

// The full-rank draws carry the target's correlation of 0.8.
TEST(AdviRecoveryService, FullrankDrawsRecoverACorrelatedGaussian) {
  Eigen::VectorXd mu(2);
  mu << 1, -1;
  Eigen::MatrixXd cov(2, 2);
  cov << 1, 0.8 * 2, 0.8 * 2, 4;
  velk_test::gaussian_model target(mu, cov, -500);
  advi_run r;
  run_service(family::fullrank, target, recovery_settings(), r);
  ASSERT_EQ(r.code, 0);
  const moments m = draw_moments(r, 2);
  EXPECT_NEAR(r.output.rows[0][3], 1, 0.11);
  EXPECT_NEAR(r.output.rows[0][4], -1, 0.09);
  EXPECT_NEAR(std::sqrt(m.cov(0, 0)), 1, 0.13);
  EXPECT_NEAR(std::sqrt(m.cov(1, 1)) / 2, 1, 0.11);
  EXPECT_NEAR(m.cov(0, 1) / std::sqrt(m.cov(0, 0) * m.cov(1, 1)), 0.8, 0.06);
}

}  // namespace
