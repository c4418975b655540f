// One Pathfinder iteration: the K factor it leaves in the caller's S
// storage, the choice of form, and what it returns when the ELBO estimate
// fails.

#include <services/message_log.hpp>
#include <services/pathfinder/lbfgs_history.hpp>
#include <support/gaussian_model.hpp>
#include <velk/services/pathfinder/pathfinder_impl.hpp>

#include <boost/random/mixmax.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::services::pathfinder::internal::elbo_est_t;
using velk::services::pathfinder::internal::pathfinder_impl;
using velk::services::pathfinder::internal::taylor_approx_t;
using velk::services::pathfinder::internal::taylor_approximation_dense;
using velk_test::lbfgs_history;
using velk_test::message_log;

constexpr double inf = std::numeric_limits<double>::infinity();

struct standard_normal_density {
  int calls = 0;
  double operator()(Eigen::VectorXd& x, std::ostream&) {
    ++calls;
    return -0.5 * x.squaredNorm();
  }
};

// Runs one iteration on a copy of the history's S, as the service hands it
// a view of its s matrix.
struct iteration {
  lbfgs_history hist;
  Eigen::MatrixXd s_storage;
  message_log log;
  std::pair<elbo_est_t, taylor_approx_t> result;

  template <typename F>
  iteration(int n, int m, unsigned seed, F&& lp, std::uint64_t draws = 10,
            const std::string& prefix = "")
      : hist(n, m, seed), s_storage(hist.s) {
    boost::random::mixmax rng(0, 1, seed, 1);
    Eigen::Map<Eigen::MatrixXd> s_view(s_storage.data(), n, m);
    const Eigen::Map<const Eigen::MatrixXd> y_view(hist.y.data(), n, m);
    result = pathfinder_impl(rng, lp, hist.alpha, hist.x, hist.g, y_view,
                             s_view, draws, prefix, log);
  }
};

TEST(PathfinderImpl, ChoosesTheDenseFormExactlyWhenTwiceTheHistoryCoversN) {
  struct row { int n, m; bool full; };
  for (const row& r : {row{4, 2, true}, row{5, 2, false}, row{1, 1, true},
                       row{3, 1, false}, row{6, 5, true}, row{3, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "n = " << r.n << ", m = " << r.m);
    standard_normal_density lp;
    const iteration it(r.n, r.m, 3, lp);
    EXPECT_EQ(it.result.second.full, r.full);
    EXPECT_EQ(it.result.second.x_center.size(), r.n);
  }
}

// Afterwards the S storage holds -S R^-T, whose transpose is K.
TEST(PathfinderImpl, LeavesKTransposedInTheCallersSStorage) {
  standard_normal_density lp;
  const iteration it(6, 3, 8, lp);
  EXPECT_LT((it.s_storage.transpose() - it.hist.k_factor).cwiseAbs().maxCoeff(),
            1e-12);
}

TEST(PathfinderImpl, OnePairLeavesMinusSOverSY) {
  standard_normal_density lp;
  const iteration it(4, 1, 2, lp);
  const Eigen::VectorXd s = it.hist.s.col(0);
  const double sy = s.dot(it.hist.y.col(0));
  EXPECT_LT((it.s_storage.col(0) + s / sy).cwiseAbs().maxCoeff(), 1e-14);
}

// The approximation is the one the construction gives for the prepared K,
// and the estimate evaluates the model once per requested draw.
TEST(PathfinderImpl, ReturnsTheApproximationAndItsEstimate) {
  standard_normal_density lp;
  const iteration it(4, 2, 5, lp, 25);
  const taylor_approx_t expected
      = taylor_approximation_dense(it.hist.y, it.hist.alpha, it.hist.r_diag,
                                   it.hist.k_factor, it.hist.x, it.hist.g);
  EXPECT_LT((it.result.second.x_center - expected.x_center).norm(), 1e-12);
  EXPECT_NEAR(it.result.second.logDetCholHk, expected.logDetCholHk, 1e-12);
  EXPECT_EQ(lp.calls, 25);
  EXPECT_EQ(it.result.first.eval_count, 25u);
  EXPECT_EQ(it.result.first.approx_draws.cols(), 25);
  EXPECT_NEAR(it.result.first.elbo, it.result.first.log_ratios.mean(), 1e-12);
  EXPECT_TRUE(it.log.messages.empty());
}

// Model rejections inside the estimate are per-draw values, not a failed
// iteration: the approximation is kept and the ELBO is negative infinity.
TEST(PathfinderImpl, RejectedDrawsKeepTheApproximation) {
  auto rejecting = [](Eigen::VectorXd&, std::ostream&) -> double {
    throw std::domain_error("no");
  };
  const iteration it(5, 2, 4, rejecting, 3);
  EXPECT_EQ(it.result.first.elbo, -inf);
  EXPECT_EQ(it.result.first.eval_count, 3u);
  EXPECT_EQ(it.result.second.x_center.size(), 5);
  EXPECT_TRUE(it.log.messages.empty());
}

// An indefinite estimate gives a NaN ELBO, which never beats an earlier
// best (a NaN is never greater), while the iteration itself succeeds.
TEST(PathfinderImpl, IndefiniteEstimateHasNanElbo) {
  for (int n : {4, 5}) {  // dense, then low rank
    SCOPED_TRACE(testing::Message() << "n = " << n);
    lbfgs_history hist(n, 2, 12, 1);
    standard_normal_density lp;
    message_log log;
    boost::random::mixmax rng(0, 1, 1, 1);
    const auto result = pathfinder_impl(
        rng, lp, hist.alpha, hist.x, hist.g, hist.y,
        Eigen::Map<Eigen::MatrixXd>(hist.s.data(), n, 2), 5, "", log);
    EXPECT_TRUE(std::isnan(result.first.elbo));
    EXPECT_FALSE(result.first.elbo > -inf);
    EXPECT_TRUE(log.messages.empty());
  }
}

// A logger that fails on the model's text, the way a std::domain_error
// can reach the iteration through the estimate.
class rejecting_text_log : public message_log {
 public:
  bool domain = true;
  void info(const std::string& m) override {
    if (domain) throw std::domain_error("cannot log: " + m);
    throw std::runtime_error("logger broke");
  }
};

TEST(PathfinderImpl, FailedEstimateWarnsAndReturnsNoApproximation) {
  auto printing = [](Eigen::VectorXd& x, std::ostream& msgs) {
    msgs << "x";
    return -0.5 * x.squaredNorm();
  };
  for (int m : {1, 3}) {  // low rank, then dense
    SCOPED_TRACE(testing::Message() << "m = " << m);
    lbfgs_history hist(5, m, 6);
    Eigen::MatrixXd s_storage = hist.s;
    rejecting_text_log log;
    boost::random::mixmax rng(0, 1, 6, 1);
    const auto result = pathfinder_impl(
        rng, printing, hist.alpha, hist.x, hist.g, hist.y,
        Eigen::Map<Eigen::MatrixXd>(s_storage.data(), 5, m), 4,
        "Path [1] :Iter: [3] ", log);
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{
                  "warn: Path [1] :Iter: [3] ELBO estimation failed  with "
                  "error: cannot log: Path [1] :Iter: [3] x"}));
    EXPECT_EQ(result.first.elbo, -inf);
    EXPECT_EQ(result.first.eval_count, 0u);
    EXPECT_EQ(result.first.approx_draws.size(), 0);
    EXPECT_EQ(result.first.log_densities.size(), 0);
    EXPECT_EQ(result.first.log_ratios.size(), 0);
    EXPECT_EQ(result.second.x_center.size(), 0);
    EXPECT_EQ(result.second.L_approx.size(), 0);
    EXPECT_EQ(result.second.Qk.size(), 0);
    EXPECT_EQ(result.second.alpha.size(), 0);
    EXPECT_EQ(result.second.logDetCholHk, 0.0);
    EXPECT_FALSE(result.second.full);
  }
}

TEST(PathfinderImpl, OtherExceptionsFromTheEstimatePassWithoutAWarning) {
  auto printing = [](Eigen::VectorXd&, std::ostream& msgs) {
    msgs << "x";
    return 0.0;
  };
  lbfgs_history hist(3, 1, 2);
  rejecting_text_log log;
  log.domain = false;
  boost::random::mixmax rng(0, 1, 2, 1);
  EXPECT_THROW(pathfinder_impl(rng, printing, hist.alpha, hist.x, hist.g,
                               hist.y,
                               Eigen::Map<Eigen::MatrixXd>(hist.s.data(), 3, 1),
                               2, "", log),
               std::runtime_error);
  EXPECT_TRUE(log.messages.empty());
}

// The estimate takes n * num_elbo_draws normals from the path's engine.
TEST(PathfinderImpl, AdvancesTheEngineByTheEstimatesDraws) {
  lbfgs_history hist(4, 1, 3);
  standard_normal_density lp;
  message_log log;
  boost::random::mixmax rng(0, 1, 3, 1);
  pathfinder_impl(rng, lp, hist.alpha, hist.x, hist.g, hist.y,
                  Eigen::Map<Eigen::MatrixXd>(hist.s.data(), 4, 1), 6, "",
                  log);
  boost::random::mixmax replay(0, 1, 3, 1);
  boost::random::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 0; i < 24; ++i) normal(replay);
  EXPECT_EQ(rng, replay);
}

}  // namespace
