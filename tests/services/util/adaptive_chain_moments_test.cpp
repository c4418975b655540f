// Whole adaptive chains on Gaussians with known moments, through the chain
// runner as the services configure it (1000 warm-up iterations with the
// default windows 75 / 25 / 50, target acceptance 0.8, tree depth up to
// 10): the adapted inverse metric is the regularised variance (diagonal)
// or covariance (dense) of the last window's draws, that estimate matches
// the target's, and the draws that follow have the target's means and
// (co)variances.
//
// Every comparison is held to four Monte-Carlo standard errors, estimated
// by batch means from the chain's own draws, so that the tolerance follows
// the autocorrelation the sampler produces. With fixed seeds the tests are
// deterministic; a kernel that mis-scales its momenta, an adaptation that
// feeds the wrong draws or installs its estimate at the wrong time misses
// by many errors.

#include <velk/mcmc/adapt_dense_e_nuts.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/run_adaptive_sampler.hpp>

#include <services/message_log.hpp>
#include <services/util/chain_recorders.hpp>
#include <support/gaussian_model.hpp>

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include <cmath>
#include <string>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using velk_test::gaussian_model;
using velk_test::message_log;
using velk_test::metric_recorder;
using velk_test::row_recorder;

constexpr int num_warmup = 1000;
constexpr int num_samples = 2000;
// The last window of the default schedule: warm-up iterations 450 to 949.
constexpr int last_window_begin = 450, last_window_end = 950;

// The mean of a series and its batch-means standard error.
struct estimate {
  double mean, se;
};

estimate batch_means(const std::vector<double>& x, int batches) {
  const std::size_t size = x.size() / batches;
  double mean = 0;
  for (double v : x) mean += v / x.size();
  double ss = 0;
  for (int b = 0; b < batches; ++b) {
    double m = 0;
    for (std::size_t k = 0; k < size; ++k) m += x[b * size + k] / size;
    ss += (m - mean) * (m - mean);
  }
  return {mean, std::sqrt(ss / (batches - 1) / batches)};
}

// Draws of the model's coordinates from the recorded rows (after lp__,
// accept_stat__ and the five NUTS columns), rows [begin, end).
std::vector<Eigen::VectorXd> positions(const row_recorder& out, int begin,
                                       int end, Eigen::Index n) {
  std::vector<Eigen::VectorXd> q;
  for (int i = begin; i < end; ++i)
    q.push_back(Eigen::Map<const Eigen::VectorXd>(out.rows[i].data() + 7, n));
  return q;
}

// The series (x_i - mu_i)(x_j - mu_j) and x_i over the draws.
std::vector<double> products(const std::vector<Eigen::VectorXd>& q,
                             const Eigen::VectorXd& mu, Eigen::Index i,
                             Eigen::Index j) {
  std::vector<double> s;
  for (const auto& x : q) s.push_back((x(i) - mu(i)) * (x(j) - mu(j)));
  return s;
}
std::vector<double> coordinate(const std::vector<Eigen::VectorXd>& q,
                               Eigen::Index i) {
  std::vector<double> s;
  for (const auto& x : q) s.push_back(x(i));
  return s;
}

// The sample covariance of the window as the adaptation computes it,
// around the window's own mean.
Eigen::MatrixXd sample_covariance(const std::vector<Eigen::VectorXd>& q) {
  const Eigen::Index n = q.front().size();
  Eigen::VectorXd mean = Eigen::VectorXd::Zero(n);
  for (const auto& x : q) mean += x / static_cast<double>(q.size());
  Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(n, n);
  for (const auto& x : q) cov += (x - mean) * (x - mean).transpose();
  return cov / static_cast<double>(q.size() - 1);
}

template <class Sampler>
void run_chain(const gaussian_model& model, std::uint32_t seed,
               row_recorder& out, metric_recorder& metric) {
  rng_t rng = velk::services::util::make_chain_rng(seed, 1);
  Sampler sampler(model, rng);
  message_log log;
  sampler.set_nominal_stepsize(1);
  sampler.set_max_depth(10);
  auto& stepsize = sampler.get_stepsize_adaptation();
  stepsize.set_mu(std::log(10.0));
  stepsize.set_delta(0.8);
  sampler.set_window_params(num_warmup, 75, 50, 25, log);
  velk::callbacks::writer none;
  velk::callbacks::interrupt interrupt;
  const Eigen::Index n = model.mean.size();
  ASSERT_TRUE(velk::services::util::run_adaptive_sampler(
      sampler, model, std::vector<double>(n, 0.0), num_warmup, num_samples, 1,
      0, true, rng, interrupt, log, out, none, metric, 1, 1));
  ASSERT_EQ(out.rows.size(), static_cast<std::size_t>(num_warmup + num_samples));
}

// Ten coordinates whose standard deviations span four orders of magnitude.
TEST(adaptive_chain_moments, diag_e_nuts_adapts_to_very_different_scales) {
  Eigen::VectorXd mean(10), sd(10);
  for (int i = 0; i < 10; ++i) {
    sd(i) = std::pow(10.0, -2 + 4.0 * i / 9);
    mean(i) = (i % 3 - 1) * 2 * sd(i);
  }
  const gaussian_model model = gaussian_model::independent(mean, sd);
  row_recorder out;
  metric_recorder metric;
  run_chain<velk::mcmc::adapt_diag_e_nuts<model_base, rng_t>>(model, 20240601,
                                                              out, metric);
  ASSERT_EQ(metric.diag.size(), 10);

  const auto window = positions(out, last_window_begin, last_window_end, 10);
  const Eigen::MatrixXd window_cov = sample_covariance(window);
  const auto draws = positions(out, num_warmup, num_warmup + num_samples, 10);
  for (Eigen::Index i = 0; i < 10; ++i) {
    const double var = sd(i) * sd(i);
    // What the last window installs: 500 draws shrunk with the weight of
    // five pseudo-draws.
    EXPECT_NEAR(metric.diag(i),
                500.0 / 505 * window_cov(i, i) + 1e-3 * 5 / 505,
                1e-9 * metric.diag(i))
        << i;
    const estimate w = batch_means(products(window, mean, i, i), 20);
    EXPECT_NEAR(window_cov(i, i), var, 4 * w.se) << "window variance " << i;
    EXPECT_NEAR(metric.diag(i) / var, 1, 4 * w.se / var) << "metric " << i;

    const estimate m = batch_means(coordinate(draws, i), 40);
    EXPECT_NEAR(m.mean, mean(i), 4 * m.se) << "mean " << i;
    const estimate v = batch_means(products(draws, mean, i, i), 40);
    EXPECT_NEAR(v.mean, var, 4 * v.se) << "variance " << i;
  }
  // With the metric learnt, trajectories are short: no divergences and a
  // moderate tree depth in sampling.
  const std::vector<double> divergent = out.column("divergent__");
  const std::vector<double> depth = out.column("treedepth__");
  double divergences = 0, mean_depth = 0;
  for (int i = num_warmup; i < num_warmup + num_samples; ++i) {
    divergences += divergent[i];
    mean_depth += depth[i] / num_samples;
  }
  EXPECT_EQ(divergences, 0);
  EXPECT_LT(mean_depth, 4);
}

// Four coordinates with correlations 0.9^|i - j| and scales from 0.3 to
// 10.
TEST(adaptive_chain_moments, dense_e_nuts_learns_the_covariance) {
  Eigen::VectorXd mean(4), sd(4);
  mean << 1, -2, 0.5, 10;
  sd << 1, 3, 0.3, 10;
  Eigen::MatrixXd cov(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      cov(i, j) = sd(i) * sd(j) * std::pow(0.9, std::abs(i - j));
  const gaussian_model model(mean, cov);
  row_recorder out;
  metric_recorder metric;
  run_chain<velk::mcmc::adapt_dense_e_nuts<model_base, rng_t>>(model, 20240602,
                                                               out, metric);
  ASSERT_EQ(metric.dense.rows(), 4);

  const auto window = positions(out, last_window_begin, last_window_end, 4);
  const Eigen::MatrixXd window_cov = sample_covariance(window);
  Eigen::MatrixXd installed = 500.0 / 505 * window_cov;
  installed.diagonal().array() += 1e-3 * 5 / 505;
  EXPECT_TRUE(metric.dense.isApprox(installed, 1e-9));
  const auto draws = positions(out, num_warmup, num_warmup + num_samples, 4);
  for (Eigen::Index i = 0; i < 4; ++i) {
    const estimate m = batch_means(coordinate(draws, i), 40);
    EXPECT_NEAR(m.mean, mean(i), 4 * m.se) << "mean " << i;
    for (Eigen::Index j = 0; j <= i; ++j) {
      const estimate w = batch_means(products(window, mean, i, j), 20);
      EXPECT_NEAR(window_cov(i, j), cov(i, j), 4 * w.se)
          << "window covariance " << i << ", " << j;
      const estimate c = batch_means(products(draws, mean, i, j), 40);
      EXPECT_NEAR(c.mean, cov(i, j), 4 * c.se)
          << "covariance " << i << ", " << j;
    }
  }
  // The learnt metric whitens the target: every eigenvalue of
  // cov^-1/2 metric cov^-1/2 is near 1.
  const Eigen::LLT<Eigen::MatrixXd> L(cov);
  const Eigen::MatrixXd whitened =
      L.matrixL().solve(L.matrixL().solve(metric.dense).transpose());
  const Eigen::VectorXd eigen =
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(whitened).eigenvalues();
  EXPECT_GT(eigen.minCoeff(), 0.7);
  EXPECT_LT(eigen.maxCoeff(), 1.3);
}

}  // namespace
