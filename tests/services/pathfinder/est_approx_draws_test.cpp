// The Monte-Carlo ELBO estimate: its value on Gaussian targets with known
// answers, the order of its random draws, and its handling of failing and
// printing models.

#include <services/message_log.hpp>
#include <services/pathfinder/lbfgs_history.hpp>
#include <support/gaussian_model.hpp>
#include <velk/services/pathfinder/est_approx_draws.hpp>
#include <velk/services/pathfinder/generate_matrix.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::services::pathfinder::internal::approximate_samples;
using velk::services::pathfinder::internal::elbo_est_t;
using velk::services::pathfinder::internal::est_approx_draws;
using velk::services::pathfinder::internal::generate_matrix;
using velk::services::pathfinder::internal::taylor_approx_t;
using velk::services::pathfinder::internal::taylor_approximation_dense;
using velk::services::pathfinder::internal::taylor_approximation_sparse;
using velk_test::gaussian_model;
using velk_test::message_log;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double log_two_pi = 1.8378770664093453;

// The model's log density with every constant and the Jacobian, as the
// single-path service hands it in.
struct model_log_density {
  const velk::model::model_base& model;
  double operator()(Eigen::VectorXd& x, std::ostream& msgs) const {
    return model.log_prob_jacobian(x, &msgs);
  }
};

// A dense approximation N(centre, cov) built by hand.
taylor_approx_t dense_approx(const Eigen::VectorXd& centre,
                             const Eigen::MatrixXd& cov) {
  taylor_approx_t approx;
  approx.x_center = centre;
  approx.L_approx = cov.llt().matrixU();
  approx.logDetCholHk
      = approx.L_approx.diagonal().array().abs().log().sum();
  approx.alpha = Eigen::VectorXd::Ones(centre.size());
  approx.full = true;
  return approx;
}

double gaussian_log_density(const Eigen::VectorXd& x,
                            const Eigen::VectorXd& mean,
                            const Eigen::MatrixXd& cov) {
  const Eigen::LLT<Eigen::MatrixXd> llt(cov);
  const Eigen::VectorXd z = llt.matrixL().solve(x - mean);
  const Eigen::MatrixXd l = llt.matrixL();
  return -0.5 * (z.squaredNorm() + x.size() * log_two_pi)
         - l.diagonal().array().log().sum();
}

// ELBO = log Z - KL(q || p) for q = N(mq, Sq) and the target exp(lp) with
// normalising constant Z and normal shape N(mp, Sp):
// KL = (tr(Sp^-1 Sq) + (mp - mq)' Sp^-1 (mp - mq) - n + log det Sp
//       - log det Sq) / 2.
double known_elbo(const Eigen::VectorXd& mq, const Eigen::MatrixXd& sq,
                  const Eigen::VectorXd& mp, const Eigen::MatrixXd& sp,
                  double log_z) {
  const Eigen::LLT<Eigen::MatrixXd> lp(sp);
  const Eigen::MatrixXd lq = sq.llt().matrixL();
  const Eigen::MatrixXd lpm = lp.matrixL();
  const Eigen::VectorXd d = mp - mq;
  const double kl = 0.5 * ((lp.solve(sq)).trace() + d.dot(lp.solve(d))
                           - mq.size()
                           + 2 * lpm.diagonal().array().log().sum()
                           - 2 * lq.diagonal().array().log().sum());
  return log_z - kl;
}

// q is a low-rank approximation from a random history, p a correlated
// Gaussian with log normaliser 3.5. The estimate is the mean of 20000 log
// ratios, so its Monte-Carlo sd is their sd / sqrt(20000); 5 of those.
TEST(EstApproxDraws, ElboOfAGaussianTargetMatchesTheKnownValue) {
  const int n = 5;
  const velk_test::lbfgs_history hist(n, 2, 17);
  const taylor_approx_t approx = taylor_approximation_sparse(
      hist.y, hist.alpha, hist.r_diag, hist.k_factor, hist.x, hist.g);
  Eigen::MatrixXd sp(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) sp(i, j) = std::pow(0.5, std::abs(i - j));
  sp *= 1.5;
  const Eigen::VectorXd mp = Eigen::VectorXd::LinSpaced(n, -1, 1);
  const gaussian_model model(mp, sp, 3.5);
  model_log_density lpf{model};
  message_log log;
  boost::random::mixmax rng(0, 1, 2024, 0);
  const std::size_t k = 20000;
  const elbo_est_t est
      = est_approx_draws<true>(lpf, rng, approx, k, "", log, true);
  const double expected
      = known_elbo(approx.x_center, hist.h, mp, sp, 3.5);
  const double sd = std::sqrt((est.log_ratios - est.log_ratios.mean())
                                  .square()
                                  .sum()
                              / (k - 1));
  EXPECT_NEAR(est.elbo, expected, 5 * sd / std::sqrt(double(k)));
  EXPECT_EQ(est.eval_count, k);
  EXPECT_TRUE(log.messages.empty());
}

// When q is the target's own normal shape every log ratio is log Z.
TEST(EstApproxDraws, ExactApproximationHasConstantRatiosAtTheNormaliser) {
  const Eigen::VectorXd mean = (Eigen::VectorXd(3) << 0.5, -2, 1).finished();
  const Eigen::MatrixXd cov = (Eigen::MatrixXd(3, 3) << 2.0, 0.6, -0.3,
                               0.6, 1.0, 0.2, -0.3, 0.2, 0.5).finished();
  const gaussian_model model(mean, cov, -7.25);
  model_log_density lpf{model};
  message_log log;
  boost::random::mixmax rng(0, 1, 5, 0);
  const elbo_est_t est = est_approx_draws<true>(
      lpf, rng, dense_approx(mean, cov), 200, "", log, true);
  EXPECT_LT((est.log_ratios + 7.25).abs().maxCoeff(), 1e-10);
  EXPECT_NEAR(est.elbo, -7.25, 1e-10);
}

// Column 0 of log_densities is the normal density N(x_center, H) of each
// draw, for both forms: the reported density is that of the draws.
TEST(EstApproxDraws, ApproximationDensityIsTheNormalDensityOfEachDraw) {
  const velk_test::lbfgs_history hist(6, 2, 3);
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "low rank" : "dense");
    const taylor_approx_t approx
        = sparse ? taylor_approximation_sparse(hist.y, hist.alpha, hist.r_diag,
                                               hist.k_factor, hist.x, hist.g)
                 : taylor_approximation_dense(hist.y, hist.alpha, hist.r_diag,
                                              hist.k_factor, hist.x, hist.g);
    auto unused = [](Eigen::VectorXd&, std::ostream&) { return 0.0; };
    message_log log;
    boost::random::mixmax rng(0, 1, 8, 0);
    const elbo_est_t est
        = est_approx_draws<false>(unused, rng, approx, 20, "", log, false);
    for (int j = 0; j < 20; ++j)
      EXPECT_NEAR(est.log_densities(j, 0),
                  gaussian_log_density(est.approx_draws.col(j),
                                       approx.x_center, hist.h),
                  1e-9)
          << "draw " << j;
  }
}

// The order of the random draws: n standard normals per column, column by
// column, from the engine as it stands; then the fixed values for one seed,
// so that a change in the order of draws fails here.
TEST(EstApproxDraws, DrawsFollowTheEngineColumnByColumn) {
  const Eigen::VectorXd centre = (Eigen::VectorXd(2) << 1.0, -1.0).finished();
  const Eigen::MatrixXd cov
      = (Eigen::MatrixXd(2, 2) << 4.0, 1.0, 1.0, 1.0).finished();
  const taylor_approx_t approx = dense_approx(centre, cov);
  auto zero = [](Eigen::VectorXd&, std::ostream&) { return 0.0; };
  message_log log;
  boost::random::mixmax rng(0, 1, 42, 0);
  const elbo_est_t est
      = est_approx_draws<true>(zero, rng, approx, 3, "", log, true);

  boost::random::mixmax replay(0, 1, 42, 0);
  boost::random::normal_distribution<double> normal(0.0, 1.0);
  for (int j = 0; j < 3; ++j) {
    const double z0 = normal(replay);
    const double z1 = normal(replay);
    // L = [[2, 0], [0.5, sqrt(0.75)]] is the lower factor of cov.
    EXPECT_NEAR(est.approx_draws(0, j), 1.0 + 2 * z0, 1e-14);
    EXPECT_NEAR(est.approx_draws(1, j), -1.0 + 0.5 * z0 + std::sqrt(0.75) * z1,
                1e-14);
  }
  EXPECT_EQ(rng, replay);

  const Eigen::MatrixXd golden
      = (Eigen::MatrixXd(2, 3) << 0.61099302657254939, 0.53576255836326103,
         0.96990881021096431, -0.56651881272326343, -0.27511327389176565,
         -1.8027861688872457)
            .finished();
  EXPECT_LT((est.approx_draws - golden).cwiseAbs().maxCoeff(), 1e-12)
      << est.approx_draws;
}

// Without the model: no evaluations, NaN model densities and ratios, and
// the same draws and approximation densities as with it, the engine
// advanced by the same n k values.
TEST(EstApproxDraws, WithoutTheModelOnlyTheModelColumnChanges) {
  const velk_test::lbfgs_history hist(4, 1, 6);
  const taylor_approx_t approx = taylor_approximation_sparse(
      hist.y, hist.alpha, hist.r_diag, hist.k_factor, hist.x, hist.g);
  const gaussian_model model(Eigen::VectorXd::Zero(4),
                             Eigen::MatrixXd::Identity(4, 4));
  model_log_density lpf{model};
  message_log log;
  boost::random::mixmax rng_with(0, 1, 99, 0);
  boost::random::mixmax rng_without(0, 1, 99, 0);
  const elbo_est_t with
      = est_approx_draws<true>(lpf, rng_with, approx, 7, "", log, true);
  model.evaluations = 0;
  const elbo_est_t without
      = est_approx_draws<true>(lpf, rng_without, approx, 7, "", log, false);
  EXPECT_EQ(model.evaluations, 0);
  EXPECT_EQ(without.eval_count, 0u);
  EXPECT_TRUE(without.log_densities.col(1).isNaN().all());
  EXPECT_TRUE(without.log_ratios.isNaN().all());
  EXPECT_TRUE(std::isnan(without.elbo));
  EXPECT_EQ(without.approx_draws, with.approx_draws);
  EXPECT_TRUE((without.log_densities.col(0) == with.log_densities.col(0)).all());
  EXPECT_EQ(rng_with, rng_without);

  boost::random::mixmax rng_no_elbo(0, 1, 99, 0);
  const elbo_est_t no_elbo
      = est_approx_draws<false>(lpf, rng_no_elbo, approx, 7, "", log, true);
  EXPECT_EQ(no_elbo.elbo, -inf);
  EXPECT_EQ(no_elbo.approx_draws, with.approx_draws);
  EXPECT_TRUE((no_elbo.log_ratios == with.log_ratios).all());
}

TEST(EstApproxDraws, DomainErrorsMakeEveryRatioNegativeInfinity) {
  const Eigen::VectorXd centre = Eigen::VectorXd::Zero(2);
  const taylor_approx_t approx
      = dense_approx(centre, Eigen::MatrixXd::Identity(2, 2));
  int calls = 0;
  auto rejecting = [&](Eigen::VectorXd&, std::ostream&) -> double {
    ++calls;
    throw std::domain_error("rejected");
  };
  message_log log;
  boost::random::mixmax rng(0, 1, 1, 0);
  const elbo_est_t est
      = est_approx_draws<true>(rejecting, rng, approx, 6, "P ", log, true);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(est.eval_count, 6u);
  EXPECT_TRUE((est.log_densities.col(1) == -inf).all());
  EXPECT_TRUE((est.log_ratios == -inf).all());
  EXPECT_EQ(est.elbo, -inf);
  EXPECT_TRUE(log.messages.empty());
}

TEST(EstApproxDraws, OtherExceptionsLeaveTheEstimate) {
  const taylor_approx_t approx = dense_approx(
      Eigen::VectorXd::Zero(1), Eigen::MatrixXd::Identity(1, 1));
  auto failing = [](Eigen::VectorXd&, std::ostream&) -> double {
    throw std::runtime_error("model broke");
  };
  message_log log;
  boost::random::mixmax rng(0, 1, 1, 0);
  EXPECT_THROW(est_approx_draws<true>(failing, rng, approx, 3, "", log, true),
               std::runtime_error);
}

// Text the model prints at draw j is one info message behind the prefix,
// logged before draw j + 1 is evaluated; a failing draw's text is logged
// too; a silent draw logs nothing.
TEST(EstApproxDraws, ModelTextIsLoggedPerDrawBehindThePrefix) {
  const taylor_approx_t approx = dense_approx(
      Eigen::VectorXd::Zero(1), Eigen::MatrixXd::Identity(1, 1));
  message_log log;
  std::vector<std::size_t> logged_before;
  int j = 0;
  auto printing = [&](Eigen::VectorXd&, std::ostream& msgs) -> double {
    logged_before.push_back(log.messages.size());
    const int draw = j++;
    if (draw == 1) return 0.0;
    msgs << "draw " << draw << "\n";
    if (draw == 2) throw std::domain_error("bad");
    return 0.0;
  };
  boost::random::mixmax rng(0, 1, 1, 0);
  est_approx_draws<true>(printing, rng, approx, 4,
                         "Path [1] :Iter: [5] ", log, true);
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{"info: Path [1] :Iter: [5] draw 0\n",
                                      "info: Path [1] :Iter: [5] draw 2\n",
                                      "info: Path [1] :Iter: [5] draw 3\n"}));
  EXPECT_EQ(logged_before, (std::vector<std::size_t>{0, 1, 1, 2}));
}

TEST(EstApproxDraws, NoParametersGiveMinusTheLogDeterminant) {
  taylor_approx_t approx;
  approx.full = true;
  approx.logDetCholHk = 0.75;
  auto constant = [](Eigen::VectorXd& x, std::ostream&) {
    EXPECT_EQ(x.size(), 0);
    return 2.0;
  };
  message_log log;
  boost::random::mixmax rng(0, 1, 1, 0);
  const elbo_est_t est
      = est_approx_draws<true>(constant, rng, approx, 3, "", log, true);
  EXPECT_EQ(est.approx_draws.rows(), 0);
  EXPECT_EQ(est.approx_draws.cols(), 3);
  EXPECT_TRUE((est.log_densities.col(0) == -0.75).all());
  EXPECT_DOUBLE_EQ(est.elbo, 2.75);
}

TEST(EstApproxDraws, OneDrawElboIsItsRatio) {
  const taylor_approx_t approx = dense_approx(
      Eigen::VectorXd::Zero(2), Eigen::MatrixXd::Identity(2, 2));
  const gaussian_model model(Eigen::VectorXd::Ones(2),
                             Eigen::MatrixXd::Identity(2, 2) * 3);
  model_log_density lpf{model};
  message_log log;
  boost::random::mixmax rng(0, 1, 12, 0);
  const elbo_est_t est
      = est_approx_draws<true>(lpf, rng, approx, 1, "", log, true);
  EXPECT_EQ(est.elbo, est.log_ratios[0]);
  EXPECT_EQ(est.log_ratios[0],
            est.log_densities(0, 1) - est.log_densities(0, 0));
}

TEST(GenerateMatrix, FillsColumnByColumn) {
  int next = 0;
  const Eigen::MatrixXd m = generate_matrix([&] { return next++; }, 2, 3);
  EXPECT_EQ(m, (Eigen::MatrixXd(2, 3) << 0, 2, 4, 1, 3, 5).finished());
  EXPECT_EQ(generate_matrix([&] { return next++; }, 0, 4).cols(), 4);
}

}  // namespace
