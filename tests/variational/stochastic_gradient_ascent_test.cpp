// The ascent: its argument checks, the progress table with its notes and
// messages for scripted ELBO sequences, the adaptive step against a replay,
// and reproducibility.

#include "check_table.hpp"
#include "evaluation_script_model.hpp"
#include "families.hpp"
#include "recording_rows.hpp"

#include <model/recording_callbacks.hpp>
#include <support/gaussian_model.hpp>
#include <velk/variational/advi.hpp>
#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using velk::model::model_base;
using velk::variational::normal_fullrank;
using velk::variational::normal_meanfield;
using velk_test::outcome;
using velk_test::raises;
// Only the family varies between tests: the model is always reached through model_base, which is
// why each test binds its concrete model to a model_base& before building the ascent.
template <class Q>
using advi_of = velk::variational::advi<model_base, Q, boost::random::mixmax>;

// A NaN compares false with everything, so the eta case using it fails unless the check is phrased
// as "not greater than zero".
const double nan = std::numeric_limits<double>::quiet_NaN();

// The columns are 6, 17, 18 and 17 characters wide, the same as in the rows expected below. It
// also opens with two blanks like a row, though it is logged as text.
const std::string header =
    "  iter             ELBO   delta_ELBO_mean   delta_ELBO_med   notes ";
// Expected whenever the last permitted iteration is reached, even if convergence is noted on that
// very row, as in the case with 4 iterations.
const std::string max_1 =
    "Informational Message: The maximum number of iterations is reached! The "
    "algorithm may not have converged.";
const std::string max_2 =
    "This variational approximation is not guaranteed to be meaningful.";
// In the first case the run converges at -30.15 although iteration 2 gave -10, so this pair closes
// the log. In the second, -50 beats the final -50.12 by too little for the pair to be expected.
const std::string larger_1 =
    "Informational Message: The ELBO at a previous iteration is larger than "
    "the ELBO upon convergence!";
const std::string larger_2 =
    "This variational approximation may not have converged to a good "
    "optimum.";

// Empty on purpose: each test builds its own model, generator and family, so no state passes
// between tests or families.
template <class Q>
class StochasticGradientAscent : public ::testing::Test {};
TYPED_TEST_SUITE(StochasticGradientAscent, velk_test::families, velk_test::family_name);

TYPED_TEST(StochasticGradientAscent, ChecksArgumentsBeforeLogging) {
  velk_test::evaluation_script_model m(1);
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 1, 0);
  velk_test::recording_logger logger;
  velk::callbacks::writer diagnostics;
  const advi_of<TypeParam> advi(model, params, rng, 1, 1, 1, 1);
  TypeParam q(params);
  const std::string f =
      "velk::variational::advi::stochastic_gradient_ascent: ";
  // The inner lambda copies eta, tol and iter because they are gone once run returns, while q,
  // advi and the sinks outlive the table and are held by reference.
  auto run = [&](double eta, double tol, int iter) {
    return [&, eta, tol, iter] {
      advi.stochastic_gradient_ascent(q, eta, tol, iter, logger, diagnostics);
    };
  };
  // The order of the checks is pinned too. The first case has all three arguments bad and must
  // report eta; the third has a bad tolerance and zero iterations and must report the tolerance.
  velk_test::run_table({
      {"eta", run(0, 0, 0), raises::domain_error,
       f + "Eta stepsize is 0, but must be positive!"},
      {"eta NaN", run(nan, 0.01, 10), raises::domain_error,
       f + "Eta stepsize is nan, but must be positive!"},
      {"tolerance", run(1, -0.5, 0), raises::domain_error,
       f + "Relative objective function tolerance is -0.5, but must be "
           "positive!"},
      {"iterations", run(1, 0.01, 0), raises::domain_error,
       f + "Maximum iterations is 0, but must be positive!"},
  });
  // A rejected call must leave no trace, not even the opening line of the log.
  EXPECT_TRUE(logger.info_messages.empty());
}

// One scripted run and all it should produce. max_iterations and eval_elbo together also set how
// many recent changes the mean and median cover.
struct table_case {
  const char* label;
  int max_iterations;
  int eval_elbo;
  // One value per evaluation, not per iteration: with eval_elbo 2 and 5 iterations only two are
  // used.
  std::vector<double> elbos;
  std::vector<std::string> rows_and_messages;  // after the two opening lines
  // Gives the iteration column of the diagnostics, and its length is the expected number of rows
  // and of model evaluations.
  std::vector<int> evaluated_at;
};

// Without parameters the family never moves, its entropy is 0 and each ELBO
// estimate (one draw) is exactly the scripted log density, so every number
// of the table is known. tol_rel_obj is 0.01 throughout; the window holds 2
// changes except in the first case (30 iterations / 10 = 3).
TYPED_TEST(StochasticGradientAscent, ProgressTableForScriptedElbos) {
  // A change is |current - previous| / |current|, and the first evaluation counts as 1. In the
  // first case, row 2 has |-10 + 50| / 10 = 4, so the mean of 1 and 4 is 2.5 and the median, the
  // larger of two, is 4. Row 3 adds 10 / 20 = 0.5, giving 5.5 / 3 = 1.833 and median 1. Row 4 adds
  // 0.2 and drops the initial 1: 4.7 / 3 = 1.567, median 0.5.
  const std::vector<table_case> table = {
      {"median convergence on the row of a divergence note, after a larger "
       "ELBO",
       30,
       1,
       {-50, -10, -20, -25, -28, -29, -27, -100, -30, -30.1, -30.15},
       {"     1          -50.000             1.000            1.000",
        "     2          -10.000             2.500            4.000",
        "     3          -20.000             1.833            1.000",
        "     4          -25.000             1.567            0.500",
        "     5          -28.000             0.269            0.200",
        "     6          -29.000             0.114            0.107",
        "     7          -27.000             0.072            0.074",
        "     8         -100.000             0.280            0.074",
        // A mean above 0.5 at or before 10 x eval_elbo is no divergence.
        "     9          -30.000             1.046            0.730",
        "    10          -30.100             1.022            0.730",
        "    11          -30.150             0.779            0.003   MEDIAN "
        "ELBO CONVERGED   MAY BE DIVERGING... INSPECT ELBO",
        larger_1, larger_2},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"both convergence notes at the last iteration",
       4,
       1,
       {-100, -50, -50.1, -50.12},
       {"     1         -100.000             1.000            1.000",
        "     2          -50.000             1.000            1.000",
        "     3          -50.100             0.501            1.000",
        "     4          -50.120             0.001            0.002   MEAN ELBO "
        "CONVERGED   MEDIAN ELBO CONVERGED",
        max_1, max_2},
       {1, 2, 3, 4}},
      {"mean convergence alone; the median of two is the larger",
       5,
       1,
       {-100, -98, -96.5, -96.3},
       {"     1         -100.000             1.000            1.000",
        "     2          -98.000             0.510            1.000",
        "     3          -96.500             0.018            0.020",
        "     4          -96.300             0.009            0.016   MEAN ELBO "
        "CONVERGED"},
       {1, 2, 3, 4}},
      {"fewer iterations than eval_elbo", 3, 5, {}, {max_1, max_2}, {}},
      {"iterations after the last evaluation",
       5,
       2,
       {-10, -20},
       {"     2          -10.000             1.000            1.000",
        "     4          -20.000             0.750            1.000", max_1,
        max_2},
       {2, 4}},
  };
  for (const table_case& c : table) {
    velk_test::evaluation_script_model m(0);
    // Entries are consumed in order, one per ELBO estimate, since each estimate takes a single
    // draw.
    for (double e : c.elbos) m.double_script.push_back({outcome::constant, e});
    model_base& model = m;
    Eigen::VectorXd params(0);
    boost::random::mixmax rng(0, 1, 1, 0);
    velk_test::recording_logger logger;
    velk_test::recording_rows diagnostics;
    const advi_of<TypeParam> advi(model, params, rng, 1, 1, c.eval_elbo, 1);
    TypeParam q(params);
    advi.stochastic_gradient_ascent(q, 1.0, 0.01, c.max_iterations, logger,
                                    diagnostics);

    std::vector<std::string> expected = {"Begin stochastic gradient ascent.",
                                         header};
    expected.insert(expected.end(), c.rows_and_messages.begin(),
                    c.rows_and_messages.end());
    // Covers the closing messages as well as the rows, so a missing, extra or reordered line fails
    // here.
    EXPECT_EQ(logger.info_messages, expected) << c.label;
    // Rows come as streams, every other line as text.
    for (std::size_t k = 0; k < logger.info_messages.size(); ++k)
      EXPECT_EQ(logger.from_stream[k],
                logger.info_messages[k].compare(0, 2, "  ") == 0 && k > 1)
          << c.label << " line " << k;
    // Must stop the test on a mismatch, because the loop indexes evaluated_at and elbos by row.
    ASSERT_EQ(diagnostics.rows.size(), c.evaluated_at.size()) << c.label;
    for (std::size_t k = 0; k < diagnostics.rows.size(); ++k) {
      ASSERT_EQ(diagnostics.rows[k].size(), 3u);
      EXPECT_EQ(diagnostics.rows[k][0], c.evaluated_at[k]) << c.label;
      // The script does not determine this column, so only its sign is checked; SameSeedSameOutput
      // skips it for the same reason.
      EXPECT_GE(diagnostics.rows[k][1], 0.0);
      // Exact equality is possible because a zero entropy and a single draw add no rounding.
      EXPECT_EQ(diagnostics.rows[k][2], c.elbos[k]) << c.label;
    }
    EXPECT_TRUE(diagnostics.lines.empty());
    // Iterations between evaluations must not evaluate the log density in doubles; with eval_elbo
    // 5 and 3 iterations the count is 0.
    EXPECT_EQ(m.double_points.size(), c.evaluated_at.size()) << c.label;
  }
}

// Two iterations replayed by hand: the gradient's draws, then the ELBO's,
// in each iteration; the first step eta g / (1 + |g|), the second with the
// decayed average and eta / sqrt(2).
TEST(StochasticGradientAscentStep, FollowsTheAdaptiveSequence) {
  velk_test::evaluation_script_model m(2);
  model_base& model = m;
  Eigen::VectorXd params(2);
  params << 0.5, -1;
  boost::random::mixmax rng(0, 1, 31, 0);
  // Copied before the ascent advances rng, so the replay sees the same stream from its start.
  boost::random::mixmax replay = rng;
  velk::callbacks::logger logger;
  velk::callbacks::writer diagnostics;
  const advi_of<normal_meanfield> advi(model, params, rng, 1, 1, 1, 1);
  normal_meanfield q(params);
  const double eta = 0.5;
  // The tiny tolerance leaves the iteration limit to end the run, and evaluating every iteration
  // interleaves the ELBO's draws with the gradient's.
  advi.stochastic_gradient_ascent(q, eta, 1e-12, 2, logger, diagnostics);

  boost::random::normal_distribution<double> std_normal(0, 1);
  // The starting state of q: the mean is params and omega is 0, a scale of exp(0) = 1.
  Eigen::Array2d mu = params.array(), omega = Eigen::Array2d::Zero();
  Eigen::Array4d avg;
  for (int t = 1; t <= 2; ++t) {
    Eigen::Array2d eta_draw;
    for (int i = 0; i < 2; ++i) eta_draw[i] = std_normal(replay);
    const Eigen::Array2d zeta = omega.exp() * eta_draw + mu;
    EXPECT_TRUE(zeta.matrix().isApprox(m.var_points[t - 1], 1e-15)) << t;
    Eigen::Array4d g;
    // The first half is the gradient for mu, the second for omega. By the chain rule the latter is
    // the model gradient times eta_draw * exp(omega), and the + 1 comes from the entropy, which
    // grows linearly in omega.
    g << -zeta, -zeta * eta_draw * omega.exp() + 1;  // quadratic model
    // The first squared gradient is taken whole. With g = 3 and then g = 1, avg is 9 and then 0.9
    // * 9 + 0.1 = 8.2. The explicit Array4d gives the conditional a common type, as the two Eigen
    // expressions differ.
    avg = t == 1 ? g.square() : Eigen::Array4d(0.9 * avg + 0.1 * g.square());
    const Eigen::Array4d move = (eta / std::sqrt(t)) * g / (1 + avg.sqrt());
    mu += move.head<2>();
    omega += move.tail<2>();
    for (int i = 0; i < 2; ++i) eta_draw[i] = std_normal(replay);
    // Uses the mu and omega just updated: the ELBO is estimated after the step, not before it.
    const Eigen::Array2d elbo_point = omega.exp() * eta_draw + mu;
    EXPECT_TRUE(elbo_point.matrix().isApprox(m.double_points[t - 1], 1e-14))
        << t;
  }
  EXPECT_TRUE(q.mean().isApprox(mu.matrix(), 1e-14));
  EXPECT_TRUE(q.omega().isApprox(omega.matrix(), 1e-14));
  // Equal states show that the ascent drew exactly what the replay did, with no extra draw at the
  // start or end.
  EXPECT_TRUE(rng == replay);
}

// The comparison with 0.0 is exact: entries above the diagonal must receive no update at all, not
// merely a small one.
TEST(StochasticGradientAscentStep, FullRankFactorMovesOnlyInTheLowerTriangle) {
  velk_test::evaluation_script_model m(3);
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(3);
  boost::random::mixmax rng(0, 1, 32, 0);
  velk::callbacks::logger logger;
  velk::callbacks::writer diagnostics;
  const advi_of<normal_fullrank> advi(model, params, rng, 2, 1, 5, 1);
  normal_fullrank q(params);
  advi.stochastic_gradient_ascent(q, 0.3, 0.01, 12, logger, diagnostics);
  for (int r = 0; r < 3; ++r)
    for (int c = r + 1; c < 3; ++c) EXPECT_EQ(q.L_chol()(r, c), 0.0);
  // Without this, a factor that stayed diagonal would pass the loop above.
  EXPECT_NE(q.L_chol()(2, 0), 0.0);
}

TYPED_TEST(StochasticGradientAscent, SameSeedSameOutput) {
  Eigen::VectorXd mean(2);
  mean << 1, -1;
  Eigen::MatrixXd cov(2, 2);
  cov << 1, 0.5, 0.5, 2;
  velk_test::gaussian_model target(mean, cov, -75);
  model_base& model = target;
  // Generator, ascent and family are rebuilt from the same seed on each call, so the two runs
  // share only the target model.
  auto run = [&](velk_test::recording_logger& logger,
                 velk_test::recording_rows& diagnostics) {
    Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
    boost::random::mixmax rng(0, 1, 4242, 1);
    const advi_of<TypeParam> advi(model, params, rng, 1, 50, 20, 1);
    TypeParam q(params);
    advi.stochastic_gradient_ascent(q, 0.5, 0.001, 400, logger, diagnostics);
    // Copied out, since q ends with the call.
    return Eigen::VectorXd(q.mean());
  };
  velk_test::recording_logger log_a, log_b;
  velk_test::recording_rows rows_a, rows_b;
  const Eigen::VectorXd mean_a = run(log_a, rows_a);
  const Eigen::VectorXd mean_b = run(log_b, rows_b);
  EXPECT_EQ(mean_a, mean_b);
  EXPECT_EQ(log_a.info_messages, log_b.info_messages);
  ASSERT_EQ(rows_a.rows.size(), rows_b.rows.size());
  // Keeps the comparison from passing on an empty or nearly empty table.
  ASSERT_GE(rows_a.rows.size(), 3u);
  for (std::size_t k = 0; k < rows_a.rows.size(); ++k) {
    EXPECT_EQ(rows_a.rows[k][0], rows_b.rows[k][0]);
    EXPECT_EQ(rows_a.rows[k][2], rows_b.rows[k][2]);
  }
}

// The estimates' exceptions pass through; the family keeps the last step.
TEST(StochasticGradientAscentFailure, EstimateErrorsPropagate) {
  velk_test::evaluation_script_model m(1);
  // With no scripted values ahead of it, this outcome meets the very first ELBO evaluation; the
  // gradient evaluations still succeed.
  m.double_after = {outcome::domain_error};
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 5, 0);
  velk_test::recording_logger logger;
  velk_test::recording_rows diagnostics;
  // Evaluating every second iteration lets two full steps change q before the throw.
  const advi_of<normal_meanfield> advi(model, params, rng, 1, 3, 2, 1);
  normal_meanfield q(params);
  EXPECT_THROW(
      advi.stochastic_gradient_ascent(q, 1, 0.01, 10, logger, diagnostics),
      std::domain_error);
  EXPECT_EQ(m.var_points.size(), 2u);  // two steps taken before the ELBO
  EXPECT_NE(q.mean()[0], 0.0);
  // The opening line and the header only: a row is written after its ELBO is known, so the failed
  // evaluation leaves none in the log or the diagnostics.
  EXPECT_EQ(logger.info_messages.size(), 2u);
  EXPECT_TRUE(diagnostics.rows.empty());
}

}  // namespace
