// The Laplace sampler: argument errors, the header and diagnostic record,
// the draws (their formula, order of random numbers and covariance), the
// messages, and the failure of a mode that is not a maximum.

#include <services/laplace/quadratic_model.hpp>
#include <services/message_log.hpp>
#include <services/row_writer.hpp>
#include <support/gaussian_model.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/nested.hpp>
#include <velk/services/laplace/laplace_sample.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <Eigen/LU>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::services::internal::laplace_sample;
using velk_test::message_log;
using velk_test::quadratic_model;
using velk_test::row_writer;

// Keeps the calls in order and the values of the three expected members.
class record_writer : public velk::callbacks::structured_writer {
 public:
  std::vector<std::string> calls;
  double lp_mode = 0;
  Eigen::VectorXd gradient;
  Eigen::MatrixXd hessian;
  void begin_record() override { calls.push_back("begin"); }
  void begin_record(const std::string& key) override {
    calls.push_back("begin " + key);
  }
  void end_record() override { calls.push_back("end"); }
  void write(const std::string& key, double value) override {
    calls.push_back(key);
    lp_mode = value;
  }
  void write(const std::string& key, const Eigen::VectorXd& value) override {
    calls.push_back(key);
    gradient = value;
  }
  void write(const std::string& key, const Eigen::MatrixXd& value) override {
    calls.push_back(key);
    hessian = value;
  }
};

class throwing_interrupt : public velk::callbacks::interrupt {
 public:
  int calls = 0;
  int throw_at = -1;
  void operator()() override {
    if (++calls == throw_at) throw std::runtime_error("interrupted");
  }
};

struct run {
  message_log log;
  row_writer samples;
  record_writer diagnostic;
  throwing_interrupt interrupt;
};

template <bool jacobian = true>
void sample(const velk::model::model_base& model, const Eigen::VectorXd& mode,
            int draws, run& r, unsigned seed = 1234, int refresh = 0,
            bool calculate_lp = true) {
  laplace_sample<jacobian>(model, mode, draws, calculate_lp, seed, refresh,
                           r.interrupt, r.log, r.samples, r.diagnostic);
}

Eigen::MatrixXd correlated(int n, double rho, double scale) {
  Eigen::MatrixXd s(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s(i, j) = scale * std::pow(rho, std::abs(i - j));
  return s;
}

TEST(LaplaceSample, RejectsBadDrawsAndModeSizeBeforeWritingAnything) {
  const quadratic_model model(Eigen::VectorXd::Zero(5),
                              Eigen::MatrixXd::Identity(5, 5));
  struct row { int draws; int mode_size; const char* message; };
  for (const row& c : {
           row{0, 5, "Number of draws must be > 0; found draws = 0"},
           row{-3, 5, "Number of draws must be > 0; found draws = -3"},
           row{10, 6, "Specified mode is wrong size; expected 5 unconstrained "
                      "parameters, but specified mode has size = 6"},
           row{10, 0, "Specified mode is wrong size; expected 5 unconstrained "
                      "parameters, but specified mode has size = 0"},
       }) {
    SCOPED_TRACE(c.message);
    run r;
    try {
      sample(model, Eigen::VectorXd::Zero(c.mode_size), c.draws, r, 1, 1);
      ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(r.samples.headers.empty());
    EXPECT_TRUE(r.diagnostic.calls.empty());
    EXPECT_TRUE(r.log.messages.empty());
  }
}

// At a mode that is not a maximum there is no normal approximation: the
// run fails with a clear error after the header and the diagnostic record
// (which shows the offending Hessian) and writes no draws.
TEST(LaplaceSample, HessianThatIsNotNegativeDefiniteIsAnError) {
  const std::string not_definite =
      "Laplace approximation: the Hessian of the log density at the mode is "
      "not negative definite, so the mode is not a local maximum and no "
      "normal approximation exists there. Check that the mode comes from a "
      "converged optimization with the same jacobian setting.";
  struct row { const char* name; Eigen::MatrixXd p; Eigen::VectorXd mode;
               std::string message; };
  const std::vector<row> cases = {
      {"saddle", (Eigen::MatrixXd(2, 2) << 1, 0, 0, -1).finished(),
       Eigen::VectorXd::Zero(2), not_definite},
      {"minimum", -Eigen::MatrixXd::Identity(2, 2), Eigen::VectorXd::Zero(2),
       not_definite},
      {"flat direction", (Eigen::MatrixXd(2, 2) << 1, 1, 1, 1).finished(),
       Eigen::VectorXd::Zero(2), not_definite},
      {"mode with a NaN", Eigen::MatrixXd::Identity(2, 2),
       (Eigen::VectorXd(2) << 0.0, std::nan("")).finished(),
       "Laplace approximation: the Hessian of the log density at the mode is "
       "not finite; Hessian[1, 2] is nan. Check that the mode is a point "
       "where the log density and its gradient are finite."},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    const quadratic_model model(Eigen::VectorXd::Zero(2), c.p);
    run r;
    try {
      sample(model, c.mode, 10, r);
      ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(r.samples.headers.size(), 1u);
    EXPECT_EQ(r.diagnostic.calls,
              (std::vector<std::string>{"begin", "lp_mode", "gradient",
                                        "Hessian", "end"}));
    EXPECT_TRUE(r.samples.rows.empty());
  }
}

// The record holds the target's value, gradient and Hessian at the mode,
// which need not be the maximum; the Hessian is exactly symmetric. The
// jacobian switch picks the target: here it adds 0.75 x[1].
TEST(LaplaceSample, DiagnosticRecordHoldsValueGradientAndHessianAtTheMode) {
  const Eigen::VectorXd mu = (Eigen::VectorXd(3) << 1, -2, 0.5).finished();
  const Eigen::MatrixXd p = correlated(3, 0.4, 2.0).inverse();
  quadratic_model model(mu, p);
  model.jacobian_slope = 0.75;
  const Eigen::VectorXd mode = (Eigen::VectorXd(3) << 0.5, -1, 2).finished();
  const Eigen::VectorXd d = mode - mu;
  for (bool jacobian : {false, true}) {
    SCOPED_TRACE(jacobian ? "jacobian" : "no jacobian");
    run r;
    if (jacobian)
      sample<true>(model, mode, 1, r);
    else
      sample<false>(model, mode, 1, r);
    const double slope = jacobian ? 0.75 : 0.0;
    EXPECT_EQ(r.diagnostic.calls,
              (std::vector<std::string>{"begin", "lp_mode", "gradient",
                                        "Hessian", "end"}));
    EXPECT_NEAR(r.diagnostic.lp_mode, -0.5 * d.dot(p * d) + slope * mode[0],
                1e-12);
    Eigen::VectorXd expected_gradient = -p * d;
    expected_gradient[0] += slope;
    EXPECT_LT((r.diagnostic.gradient - expected_gradient).cwiseAbs().maxCoeff(),
              1e-12);
    // Central differences of a linear gradient: exact up to rounding of
    // order 1e-16 / 6e-6.
    EXPECT_LT((r.diagnostic.hessian + p).cwiseAbs().maxCoeff(), 1e-8);
    EXPECT_EQ(r.diagnostic.hessian, r.diagnostic.hessian.transpose());
  }
}

TEST(LaplaceSample, HeaderAndRowsCarryBothDensitiesAndEveryOutput) {
  const quadratic_model model(Eigen::VectorXd::Zero(2),
                              Eigen::MatrixXd::Identity(2, 2));
  run r;
  sample(model, Eigen::VectorXd::Zero(2), 4, r);
  ASSERT_EQ(r.samples.headers.size(), 1u);
  EXPECT_EQ(r.samples.headers[0],
            (std::vector<std::string>{"log_p__", "log_q__", "x.1", "x.2", "tp",
                                      "gq"}));
  ASSERT_EQ(r.samples.rows.size(), 4u);
  for (const auto& row : r.samples.rows) {
    ASSERT_EQ(row.size(), 6u);
    EXPECT_NEAR(row[4], row[2] + row[3], 1e-15);
    EXPECT_LE(row[1], 0.0);
  }
  EXPECT_EQ(r.samples.other_calls, 0);
}

// With n = 1 and H = [-4] the factor is A = [0.5]: each draw is mode + z/2
// with z the next normal of the engine of (seed, stream 0), log_q = -z^2/2,
// and the generated quantity takes the next number after z.
TEST(LaplaceSample, OneDimensionalDrawsAreModePlusHalfZ) {
  const quadratic_model model(Eigen::VectorXd::Constant(1, 3.0),
                              Eigen::MatrixXd::Constant(1, 1, 4.0));
  run r;
  sample(model, Eigen::VectorXd::Constant(1, 3.0), 5, r, 777);
  boost::random::mixmax replay = velk::services::util::make_chain_rng(777, 0);
  boost::random::normal_distribution<double> normal(0.0, 1.0);
  boost::random::uniform_01<double> unif;
  ASSERT_EQ(r.samples.rows.size(), 5u);
  for (const auto& row : r.samples.rows) {
    const double z = normal(replay);
    EXPECT_NEAR(row[2], 3.0 + 0.5 * z, 1e-10);
    EXPECT_NEAR(row[1], -0.5 * z * z, 1e-9);
    EXPECT_NEAR(row[0], -2.0 * (row[2] - 3.0) * (row[2] - 3.0), 1e-12);
    EXPECT_EQ(row[4], unif(replay));
  }
}

// Fixed values for one seed: a change in the order of random draws, the
// factor or the engine's stream fails here.
TEST(LaplaceSample, GoldenDrawsForAFixedSeed) {
  const Eigen::VectorXd mu = (Eigen::VectorXd(2) << 1.0, -1.0).finished();
  const quadratic_model model(
      mu, (Eigen::MatrixXd(2, 2) << 2.0, 0.6, 0.6, 1.0).finished());
  run r;
  sample(model, mu, 3, r, 20240);
  const std::vector<std::vector<double>> golden = {
      {-0.41239800734527993, -0.41239800734365206, 1.6929192714367207,
       -1.222435388536161, 0.47048388290055976, 0.65625872986411748},
      {-1.1711214179777982, -1.1711214179731753, -0.17595098354086014,
       -0.56710368849893933, -0.74305467203979947, 0.13114651500220378},
      {-0.68200077959077032, -0.68200077958807803, 0.625772751466245,
       0.28958379602931106, 0.91535654749555606, 0.58407811487448935}};
  ASSERT_EQ(r.samples.rows.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i)
    for (std::size_t j = 0; j < golden[i].size(); ++j)
      EXPECT_NEAR(r.samples.rows[i][j], golden[i][j], 1e-9)
          << "row " << i << ", column " << j;
}

TEST(LaplaceSample, SameSeedRepeatsOtherSeedsDiffer) {
  const quadratic_model model(Eigen::VectorXd::Zero(3),
                              correlated(3, 0.5, 1.0).inverse());
  run a, b, c;
  sample(model, Eigen::VectorXd::Zero(3), 20, a, 5);
  sample(model, Eigen::VectorXd::Zero(3), 20, b, 5);
  sample(model, Eigen::VectorXd::Zero(3), 20, c, 6);
  EXPECT_EQ(a.samples.rows, b.samples.rows);
  EXPECT_NE(a.samples.rows, c.samples.rows);
}

TEST(LaplaceSample, WithoutLogDensityTheFirstColumnIsNanAndTheRestUnchanged) {
  const quadratic_model model(Eigen::VectorXd::Zero(2),
                              correlated(2, 0.3, 1.0).inverse());
  run with, without;
  sample(model, Eigen::VectorXd::Zero(2), 10, with, 9, 0, true);
  sample(model, Eigen::VectorXd::Zero(2), 10, without, 9, 0, false);
  ASSERT_EQ(without.samples.rows.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_TRUE(std::isnan(without.samples.rows[i][0]));
    EXPECT_TRUE(std::isfinite(with.samples.rows[i][0]));
    const std::vector<double> rest_with(with.samples.rows[i].begin() + 1,
                                        with.samples.rows[i].end());
    const std::vector<double> rest_without(without.samples.rows[i].begin() + 1,
                                           without.samples.rows[i].end());
    EXPECT_EQ(rest_with, rest_without);
  }
}

// On a Gaussian target the approximation is exact: log_p - log_q is the
// same for every draw (the target's value at its mode, 0 for the
// constant-free density), and the draws have the target's mean and
// covariance. 20000 draws: each covariance entry within 5 Monte-Carlo sds,
// sqrt((S_ii S_jj + S_ij^2) / N), each mean within 5 sqrt(S_ii / N).
TEST(LaplaceSample, GaussianTargetDrawsHaveItsCovariance) {
  const Eigen::VectorXd mean = (Eigen::VectorXd(3) << 2.0, -1.0, 0.5).finished();
  const Eigen::MatrixXd cov = (Eigen::MatrixXd(3, 3) << 2.0, 0.8, -0.5,
                               0.8, 1.0, 0.3, -0.5, 0.3, 0.7).finished();
  const velk_test::gaussian_model model(mean, cov, 4.0);
  run r;
  const int draws = 20000;
  sample(model, mean, draws, r, 31);
  Eigen::MatrixXd x(3, draws);
  for (int j = 0; j < draws; ++j) {
    const auto& row = r.samples.rows[j];
    EXPECT_NEAR(row[0] - row[1], 0.0, 1e-8) << "draw " << j;
    for (int i = 0; i < 3; ++i) x(i, j) = row[2 + i];
  }
  const Eigen::VectorXd m = x.rowwise().mean();
  const Eigen::MatrixXd centred = x.colwise() - m;
  const Eigen::MatrixXd s = centred * centred.transpose() / (draws - 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m[i], mean[i], 5 * std::sqrt(cov(i, i) / draws));
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(s(i, j), cov(i, j),
                  5 * std::sqrt((cov(i, i) * cov(j, j) + cov(i, j) * cov(i, j))
                                / draws))
          << "(" << i << ", " << j << ")";
  }
}

TEST(LaplaceSample, SetUpStepsProgressAndModelTextAreLoggedInOrder) {
  quadratic_model model(Eigen::VectorXd::Zero(2),
                        Eigen::MatrixXd::Identity(2, 2));
  model.log_prob_text = "lp;";
  model.write_array_text = "wa";
  run r;
  sample(model, Eigen::VectorXd::Zero(2), 3, r, 1, 2);
  // 1 + 2n = 5 evaluations for the Hessian; the text of the log_p__
  // evaluations of the draws is never shown.
  EXPECT_EQ(r.log.messages,
            (std::vector<std::string>{
                "info: Calculating Hessian", "info: lp;lp;lp;lp;lp;",
                "info: Calculating inverse of Cholesky factor",
                "info: Generating draws", "info: iteration: 0", "info: wa",
                "info: wa", "info: iteration: 2", "info: wa"}));
}

TEST(LaplaceSample, ProgressEveryRefreshDrawsFromZero) {
  const quadratic_model model(Eigen::VectorXd::Zero(1),
                              Eigen::MatrixXd::Identity(1, 1));
  run r;
  sample(model, Eigen::VectorXd::Zero(1), 1000, r, 1, 100);
  std::vector<std::string> expected = {
      "info: Calculating Hessian", "info: Calculating inverse of Cholesky factor",
      "info: Generating draws"};
  for (int i = 0; i < 1000; i += 100)
    expected.push_back("info: iteration: " + std::to_string(i));
  EXPECT_EQ(r.log.messages, expected);
}

TEST(LaplaceSample, RefreshZeroIsSilentModelTextIncluded) {
  quadratic_model model(Eigen::VectorXd::Zero(2),
                        Eigen::MatrixXd::Identity(2, 2));
  model.log_prob_text = "lp";
  model.write_array_text = "wa";
  for (int refresh : {0, -5}) {
    run r;
    sample(model, Eigen::VectorXd::Zero(2), 10, r, 1, refresh);
    EXPECT_TRUE(r.log.messages.empty()) << "refresh = " << refresh;
    EXPECT_EQ(r.samples.rows.size(), 10u);
  }
}

// Five calls between the set-up steps, then one before each draw; an
// interrupt that throws stops the run before the next draw.
TEST(LaplaceSample, InterruptIsCalledBetweenStepsAndBeforeEachDraw) {
  const quadratic_model model(Eigen::VectorXd::Zero(2),
                              Eigen::MatrixXd::Identity(2, 2));
  run all;
  sample(model, Eigen::VectorXd::Zero(2), 7, all);
  EXPECT_EQ(all.interrupt.calls, 5 + 7);

  run stopped;
  stopped.interrupt.throw_at = 5 + 2;
  EXPECT_THROW(sample(model, Eigen::VectorXd::Zero(2), 7, stopped),
               std::runtime_error);
  EXPECT_EQ(stopped.samples.rows.size(), 1u);
}

TEST(LaplaceSample, ModelErrorsPassThroughAfterTheEarlierRows) {
  quadratic_model model(Eigen::VectorXd::Zero(2),
                        Eigen::MatrixXd::Identity(2, 2));
  model.throw_on_write = 3;
  run r;
  try {
    sample(model, Eigen::VectorXd::Zero(2), 10, r);
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "quadratic_model: write_array rejected call 3");
  }
  EXPECT_EQ(r.samples.rows.size(), 2u);
  EXPECT_EQ(r.diagnostic.calls.back(), "end");
}

// Regression: each draw's log density used to stay on the tape, which then
// grew with the number of draws. Now the tape and its arena are where they
// were before the call.
TEST(LaplaceSample, LogDensityOfDrawsLeavesNoTapeBehind) {
  const velk_test::gaussian_model model(Eigen::VectorXd::Zero(4),
                                        correlated(4, 0.5, 1.0));
  auto& tape = velk::math::tape();
  const std::size_t chain = tape.chain_stack.size();
  const std::size_t passive = tape.passive_stack.size();
  const std::size_t block = tape.arena.current_block;
  const char* next_free = tape.arena.next_free;
  run r;
  sample(model, Eigen::VectorXd::Zero(4), 2000, r);
  EXPECT_EQ(tape.chain_stack.size(), chain);
  EXPECT_EQ(tape.passive_stack.size(), passive);
  EXPECT_EQ(tape.arena.current_block, block);
  EXPECT_EQ(tape.arena.next_free, next_free);
  EXPECT_TRUE(velk::math::empty_nested());
}

}  // namespace
