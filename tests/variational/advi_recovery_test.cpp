// ADVI end to end on Gaussian targets with known answers: step-size
// adaptation, then the ascent at the command line's defaults (10000
// iterations, ELBO every 100 with 100 draws, adaptation over 50
// iterations) except for 10 gradient draws per iteration and a tolerance
// small enough that the ascent runs to its last iteration.
//
// Tolerances. The final iterate fluctuates about the optimum: for a mean
// the stationary sd is about sqrt(a / 2G), a being the last step's scale,
// eta / sqrt(T) / (1 + |g|) ~ 0.007 here, and G = 10 gradient draws, so
// about 0.02; measured over 60 seeds the errors of the means and the
// relative errors of the standard deviations have sd 0.016-0.023 and the
// correlation's 0.0055. The bounds below are 5 of those sds. A final ELBO
// estimate from n draws at q = p has Monte-Carlo sd sqrt(d / 2n) (the log
// density is a constant minus half a chi-square with d degrees of freedom),
// and the KL divergence left at these errors is below 0.002.

#include "recording_rows.hpp"

#include <support/gaussian_model.hpp>
#include <velk/variational/advi.hpp>
#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <boost/random/mixmax.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using velk::model::model_base;
using velk::variational::normal_fullrank;
using velk::variational::normal_meanfield;
template <class Q>
using advi_of = velk::variational::advi<model_base, Q, boost::random::mixmax>;

// Fits q from params, returns the step size chosen and the last trace row.
template <class Q>
double fit(model_base& model, Eigen::VectorXd& params,
           boost::random::mixmax& rng, Q& q,
           velk_test::recording_rows& trace) {
  velk::callbacks::logger logger;
  const advi_of<Q> advi(model, params, rng, 10, 100, 100, 1);
  const double eta = advi.adapt_eta(q, 50, logger);
  advi.stochastic_gradient_ascent(q, eta, 1e-9, 10000, logger, trace);
  return eta;
}

TEST(AdviRecovery, MeanfieldRecoversAnIndependentGaussian) {
  Eigen::VectorXd mu(3), sd(3);
  mu << 1.5, -2, 0.5;
  sd << 0.5, 2, 1;
  const double log_z = 1000;
  auto target = velk_test::gaussian_model::independent(mu, sd, log_z);
  model_base& model = target;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(3);
  boost::random::mixmax rng(0, 1, 1, 0);
  normal_meanfield q(params);
  velk_test::recording_rows trace;
  EXPECT_EQ(fit(model, params, rng, q, trace), 1);

  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(q.mean()[i], mu[i], 0.1) << i;
    EXPECT_NEAR(std::exp(q.omega()[i]) / sd[i], 1, 0.1) << i;
  }
  // 100 estimates, one every 100 iterations, the last with sd
  // sqrt(3 / 200) = 0.12.
  ASSERT_EQ(trace.rows.size(), 100u);
  EXPECT_EQ(trace.rows.back()[0], 10000);
  EXPECT_NEAR(trace.rows.back()[2], log_z, 0.6);
  // 20000 draws: sd sqrt(3 / 40000) = 0.0087.
  velk::callbacks::logger logger;
  const advi_of<normal_meanfield> check(model, params, rng, 1, 20000, 1, 1);
  EXPECT_NEAR(check.calc_ELBO(q, logger), log_z, 0.045);
}

TEST(AdviRecovery, FullrankRecoversACorrelationOf08) {
  Eigen::VectorXd mu(2);
  mu << 1, -1;
  Eigen::MatrixXd cov(2, 2);
  cov << 1, 0.8 * 2, 0.8 * 2, 4;
  const double log_z = -500;
  velk_test::gaussian_model target(mu, cov, log_z);
  model_base& model = target;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 1, 0);
  normal_fullrank q(params);
  velk_test::recording_rows trace;
  EXPECT_EQ(fit(model, params, rng, q, trace), 1);

  const Eigen::MatrixXd S = q.L_chol() * q.L_chol().transpose();
  EXPECT_NEAR(q.mean()[0], mu[0], 0.1);
  EXPECT_NEAR(q.mean()[1], mu[1], 0.1);
  EXPECT_NEAR(std::sqrt(S(0, 0)), 1, 0.1);
  EXPECT_NEAR(std::sqrt(S(1, 1)) / 2, 1, 0.1);
  EXPECT_NEAR(S(0, 1) / std::sqrt(S(0, 0) * S(1, 1)), 0.8, 0.03);
  // 20000 draws: sd sqrt(2 / 40000) = 0.0071.
  velk::callbacks::logger logger;
  const advi_of<normal_fullrank> check(model, params, rng, 1, 20000, 1, 1);
  EXPECT_NEAR(check.calc_ELBO(q, logger), log_z, 0.04);
}

// The mean-field optimum for a correlated target matches the precision's
// diagonal, 1 / Lambda_ii = (1 - rho^2) sigma_i^2, not the marginal
// variances: with rho = 0.8 the standard deviations shrink by 0.6, and the
// ELBO stays below log Z by the KL divergence -0.5 log(1 - rho^2) = 0.51.
TEST(AdviRecovery, MeanfieldOnACorrelatedTargetUnderstatesTheSpread) {
  Eigen::VectorXd mu(2);
  mu << 1, -1;
  Eigen::MatrixXd cov(2, 2);
  cov << 1, 0.8 * 2, 0.8 * 2, 4;
  velk_test::gaussian_model target(mu, cov, 0);
  model_base& model = target;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 2, 0);
  normal_meanfield q(params);
  velk_test::recording_rows trace;
  fit(model, params, rng, q, trace);
  EXPECT_NEAR(std::exp(q.omega()[0]), 0.6, 0.06);
  EXPECT_NEAR(std::exp(q.omega()[1]), 1.2, 0.12);
  velk::callbacks::logger logger;
  const advi_of<normal_meanfield> check(model, params, rng, 1, 20000, 1, 1);
  EXPECT_NEAR(check.calc_ELBO(q, logger), 0.5 * std::log(1 - 0.64), 0.04);
}

}  // namespace
