// Long runs on Gaussians with known moments, with the step size and the
// metric set by hand. Each estimate is held to four Monte-Carlo standard
// errors, estimated by batch means (50 batches) from the chain itself, so
// that the tolerance follows the autocorrelation the sampler produces; with
// fixed seeds the tests are deterministic. A variance is the mean of
// (x - mu)^2 and a covariance the mean of (x - mu_i)(y - mu_j), with their
// own batch-mean errors: a sampler that mis-scales its momenta, selects
// points with the wrong weights or skips part of its trajectory misses
// them by many errors at these chain lengths.

#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/dense_e_static_hmc.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;

// The mean of a series and its batch-means standard error.
struct estimate {
  double mean, se;
};

estimate batch_means(const std::vector<double>& x) {
  const int batches = 50;
  const std::size_t b = x.size() / batches;
  std::vector<double> m(batches, 0);
  for (int k = 0; k < batches; ++k) {
    for (std::size_t i = 0; i < b; ++i) m[k] += x[k * b + i];
    m[k] /= b;
  }
  double mean = 0;
  for (double v : m) mean += v;
  mean /= batches;
  double ss = 0;
  for (double v : m) ss += (v - mean) * (v - mean);
  return {mean, std::sqrt(ss / (batches - 1) / batches)};
}

// Draws after a burn-in of 200 transitions from the mean.
template <class Sampler>
Eigen::MatrixXd run(Sampler& sampler, const Eigen::VectorXd& start, int n) {
  velk_test::capture_logger logger;
  sample s(start, 0, 0);
  for (int i = 0; i < 200; ++i) s = sampler.transition(s, logger);
  Eigen::MatrixXd draws(n, start.size());
  for (int i = 0; i < n; ++i) {
    s = sampler.transition(s, logger);
    draws.row(i) = s.params().transpose();
  }
  EXPECT_EQ(logger.entries.size(), 0u);
  return draws;
}

void expect_moments(const Eigen::MatrixXd& draws, const Eigen::VectorXd& mu,
                    const Eigen::MatrixXd& cov, const std::string& label) {
  const Eigen::Index n = draws.rows(), d = draws.cols();
  for (Eigen::Index i = 0; i < d; ++i) {
    std::vector<double> x(n);
    for (Eigen::Index t = 0; t < n; ++t) x[t] = draws(t, i);
    const estimate m = batch_means(x);
    EXPECT_GT(m.se, 0);
    EXPECT_NEAR(m.mean, mu(i), 4 * m.se) << label << ": mean of " << i;
    for (Eigen::Index j = i; j < d; ++j) {
      if (i != j && cov(i, j) == 0) continue;
      std::vector<double> z(n);
      for (Eigen::Index t = 0; t < n; ++t)
        z[t] = (draws(t, i) - mu(i)) * (draws(t, j) - mu(j));
      const estimate c = batch_means(z);
      EXPECT_NEAR(c.mean, cov(i, j), 4 * c.se)
          << label << ": covariance " << i << "," << j;
    }
  }
}

// Ten scales from 0.1 to 12 around means from -3 to 3.
struct scaled_target {
  Eigen::VectorXd mu = Eigen::VectorXd::LinSpaced(10, -3, 3);
  Eigen::VectorXd sd = (Eigen::VectorXd(10) << 0.1, 0.2, 0.5, 0.8, 1, 1.5, 2,
                        4, 8, 12)
                           .finished();
  Eigen::MatrixXd cov = sd.array().square().matrix().asDiagonal();
  analytic_model model{10, velk_test::gaussian_density(mu, cov)};
};

// Two coordinates with correlation 0.9, standard deviations 1 and 2.
struct correlated_target {
  Eigen::VectorXd mu = (Eigen::VectorXd(2) << 1, -1).finished();
  Eigen::MatrixXd cov = (Eigen::MatrixXd(2, 2) << 1, 1.8, 1.8, 4).finished();
  analytic_model model{2, velk_test::gaussian_density(mu, cov)};
};

TEST(sampler_moments, diag_nuts_on_ten_scales) {
  scaled_target t;
  rng_t rng = velk::services::util::make_chain_rng(101, 1);
  velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(t.model, rng);
  sampler.set_inv_metric(t.sd.array().square().matrix());
  sampler.set_nominal_stepsize(1.0);
  sampler.set_max_depth(10);
  expect_moments(run(sampler, t.mu, 20000), t.mu, t.cov, "diag nuts");
}

// Without a metric the step must fit the smallest scale; milder scales
// (0.5 to 2) keep the trees short.
TEST(sampler_moments, unit_nuts_on_ten_scales) {
  const Eigen::VectorXd mu = Eigen::VectorXd::LinSpaced(10, -1, 1);
  const Eigen::VectorXd sd = Eigen::VectorXd::LinSpaced(10, 0.5, 2);
  const Eigen::MatrixXd cov = sd.array().square().matrix().asDiagonal();
  analytic_model model(10, velk_test::gaussian_density(mu, cov));
  rng_t rng = velk::services::util::make_chain_rng(102, 1);
  velk::mcmc::unit_e_nuts<model_base, rng_t> sampler(model, rng);
  sampler.set_nominal_stepsize(0.3);
  sampler.set_max_depth(10);
  expect_moments(run(sampler, mu, 20000), mu, cov, "unit nuts");
}

TEST(sampler_moments, dense_nuts_on_correlation_0_9) {
  correlated_target t;
  rng_t rng = velk::services::util::make_chain_rng(103, 1);
  velk::mcmc::dense_e_nuts<model_base, rng_t> sampler(t.model, rng);
  sampler.set_inv_metric(t.cov);
  sampler.set_nominal_stepsize(0.8);
  sampler.set_stepsize_jitter(0.2);
  expect_moments(run(sampler, t.mu, 20000), t.mu, t.cov, "dense nuts");
}

// The unit metric on the same correlation: the trajectories must follow
// the narrow ridge, and turn where the extended tests say.
TEST(sampler_moments, unit_nuts_on_correlation_0_9) {
  correlated_target t;
  rng_t rng = velk::services::util::make_chain_rng(104, 1);
  velk::mcmc::unit_e_nuts<model_base, rng_t> sampler(t.model, rng);
  sampler.set_nominal_stepsize(0.25);
  sampler.set_max_depth(10);
  expect_moments(run(sampler, t.mu, 20000), t.mu, t.cov, "unit nuts");
}

// Jitter keeps a fixed trajectory length from resonating with the
// target's period.
TEST(sampler_moments, diag_static_hmc_on_ten_scales) {
  scaled_target t;
  rng_t rng = velk::services::util::make_chain_rng(105, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(t.model, rng);
  sampler.set_inv_metric(t.sd.array().square().matrix());
  sampler.set_stepsize_and_int_time(1.1, 3.3);
  sampler.set_stepsize_jitter(0.2);
  expect_moments(run(sampler, t.mu, 20000), t.mu, t.cov, "diag static");
}

TEST(sampler_moments, dense_static_hmc_on_correlation_0_9) {
  correlated_target t;
  rng_t rng = velk::services::util::make_chain_rng(106, 1);
  velk::mcmc::dense_e_static_hmc<model_base, rng_t> sampler(t.model, rng);
  sampler.set_inv_metric(t.cov);
  sampler.set_stepsize_and_int_time(1.1, 3.3);
  sampler.set_stepsize_jitter(0.2);
  expect_moments(run(sampler, t.mu, 20000), t.mu, t.cov, "dense static");
}

}  // namespace
