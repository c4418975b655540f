// The ADVI object: its count checks and the ELBO estimate with its drop
// rule, against a replay of the draws.

#include "check_table.hpp"
#include "evaluation_script_model.hpp"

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
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::model::model_base;
using velk::variational::normal_fullrank;
using velk::variational::normal_meanfield;
using velk_test::outcome;
using velk_test::raises;
using advi_meanfield =
    velk::variational::advi<model_base, normal_meanfield, boost::random::mixmax>;
using advi_fullrank =
    velk::variational::advi<model_base, normal_fullrank, boost::random::mixmax>;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Advances rng past n normal variates and drops their values. It goes through the distribution
// because one normal can consume more than one raw output, so skipping n raw outputs need not
// reach the same state.
void discard_normals(boost::random::mixmax& rng, int n) {
  boost::random::normal_distribution<double> std_normal(0, 1);
  for (int i = 0; i < n; ++i) std_normal(rng);
}

TEST(Advi, ConstructorChecksTheCountsInOrder) {
  velk_test::evaluation_script_model m(1);
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 1, 0);
  const std::string f = "velk::variational::advi: ";
  auto make = [&](int g, int e, int v, int o) {
    // The counts are captured by value because make's parameters are gone by the time run_table
    // makes the call; model, params and rng outlive the table and stay references.
    return [&, g, e, v, o] { advi_meanfield(model, params, rng, g, e, v, o); };
  };
  // Two rows carry two bad counts each to pin the order: (0, 1, 1, 0) must report the gradient
  // count and not the output count, and (1, -3, 0, 1) the ELBO count before the interval.
  velk_test::run_table({
      {"all positive", make(1, 1, 1, 1), raises::nothing, ""},
      {"gradients first", make(0, 1, 1, 0), raises::domain_error,
       f + "Number of Monte Carlo samples for gradients is 0, but must be "
           "positive!"},
      {"ELBO", make(1, -3, 0, 1), raises::domain_error,
       f + "Number of Monte Carlo samples for ELBO is -3, but must be "
           "positive!"},
      {"evaluation interval", make(1, 1, 0, 1), raises::domain_error,
       f + "Evaluate ELBO at every eval_elbo iteration is 0, but must be "
           "positive!"},
      {"output draws", make(1, 1, 1, 0), raises::domain_error,
       f + "Number of posterior samples for output is 0, but must be "
           "positive!"},
  });
}

// The estimate is the mean log density (constants and Jacobian kept) of
// elbo_samples draws plus the entropy, its draws taken d at a time.
TEST(AdviCalcElbo, IsTheMeanLogDensityOfItsDrawsPlusTheEntropy) {
  Eigen::MatrixXd cov(2, 2);
  cov << 1, 0.6, 0.6, 2;
  Eigen::VectorXd mean(2);
  mean << 3, -1;
  velk_test::gaussian_model target(mean, cov, 250);
  model_base& model = target;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 21, 0);
  velk::callbacks::logger logger;

  Eigen::VectorXd mu(2), omega(2);
  mu << 2.5, -0.5;
  omega << 0.1, 0.3;
  const normal_meanfield q_mf(mu, omega);
  Eigen::MatrixXd L(2, 2);
  L << 0.9, 0, 0.4, 1.2;
  const normal_fullrank q_fr(mu, L);

  // Copied before anything is drawn, so replay starts in the state calc_ELBO will see. It then
  // runs on through both families, as the shared rng does.
  boost::random::mixmax replay = rng;
  boost::random::normal_distribution<double> std_normal(0, 1);
  auto expected = [&](const velk::variational::base_family& q) {
    double sum = 0;
    for (int s = 0; s < 7; ++s) {
      Eigen::VectorXd eta(2);
      // One draw takes its variates in coordinate order, and the next draw follows directly;
      // another order would give different points from the same generator.
      for (int i = 0; i < 2; ++i) eta[i] = std_normal(replay);
      Eigen::VectorXd zeta = q.transform(eta);
      sum += model.log_prob_jacobian(zeta, nullptr);
    }
    // The comparison below is exact, so the sum is divided first and the entropy added last;
    // regrouping these could change the rounding.
    return sum / 7 + q.entropy();
  };

  const advi_meanfield advi_mf(model, params, rng, 1, 7, 1, 1);
  // The two operands may be evaluated in either order, since one advances rng and the other
  // replay.
  EXPECT_EQ(advi_mf.calc_ELBO(q_mf, logger), expected(q_mf));
  const advi_fullrank advi_fr(model, params, rng, 1, 7, 1, 1);
  EXPECT_EQ(advi_fr.calc_ELBO(q_fr, logger), expected(q_fr));
  // Equal next outputs show that both generators have moved equally far, after 2 * 7 * 2 = 28
  // normals each.
  EXPECT_EQ(rng(), replay());
}

TEST(AdviCalcElbo, DropLimitIsTheDrawCount) {
  velk_test::evaluation_script_model m(2);
  // With an empty script each evaluation falls through to this step, so no draw is ever accepted.
  m.double_after = {outcome::domain_error};
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
  velk::callbacks::logger logger;
  for (int n : {1, 100}) {
    // The model finds its place in the script by the number of recorded points, so clearing them
    // also rewinds it and restarts the count checked below.
    m.double_points.clear();
    boost::random::mixmax rng(0, 1, 2, 0);
    boost::random::mixmax replay = rng;
    const advi_meanfield advi(model, params, rng, 1, n, 1, 1);
    try {
      advi.calc_ELBO(normal_meanfield(params), logger);
      FAIL() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "velk::variational::advi::calc_ELBO: The number of dropped "
                "evaluations has reached its maximum amount ("
                    + std::to_string(n)
                    + "). Your model may be either severely ill-conditioned "
                      "or misspecified.");
    }
    EXPECT_EQ(m.double_points.size(), static_cast<std::size_t>(n));
    // A rejected attempt still uses its two variates: n = 100 costs 200 normals before the
    // exception leaves.
    discard_normals(replay, 2 * n);
    EXPECT_TRUE(rng == replay) << n;
  }
}

// Non-finite values are dropped like rejections and never enter the mean;
// each attempt costs d variates. Four drops pass a limit of five and fail a
// limit of four.
TEST(AdviCalcElbo, NonFiniteLogDensitiesAreDropped) {
  velk_test::evaluation_script_model m(1);
  // Nine evaluations give five accepted values, 1 to 5, and four drops, at positions 1, 3, 5 and
  // 6.
  m.double_script = {{outcome::not_finite, inf}, {outcome::constant, 1},
                     {outcome::not_finite, -inf}, {outcome::constant, 2},
                     {outcome::not_finite, nan}, {outcome::domain_error},
                     {outcome::constant, 3},     {outcome::constant, 4},
                     {outcome::constant, 5}};
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  velk::callbacks::logger logger;

  boost::random::mixmax rng(0, 1, 3, 0);
  boost::random::mixmax replay = rng;
  const advi_meanfield advi5(model, params, rng, 1, 5, 1, 1);
  // The mean is 15 / 5 = 3, and the rest is the entropy of a one-dimensional normal with unit
  // standard deviation, about 1.419.
  EXPECT_DOUBLE_EQ(advi5.calc_ELBO(normal_meanfield(params), logger),
                   3 + 0.5 * (1 + std::log(2 * M_PI)));
  EXPECT_EQ(m.double_points.size(), 9u);
  discard_normals(replay, 9);
  EXPECT_TRUE(rng == replay);

  // Rewinds the script for the second run. The generator is not reset, which does no harm because
  // these outcomes do not depend on the point drawn.
  m.double_points.clear();
  const advi_meanfield advi4(model, params, rng, 1, 4, 1, 1);
  EXPECT_THROW(advi4.calc_ELBO(normal_meanfield(params), logger),
               std::domain_error);
  // The fourth drop comes at evaluation 6, after only two accepted values, and ends the run there.
  EXPECT_EQ(m.double_points.size(), 6u);
}

TEST(AdviCalcElbo, OtherExceptionsLeaveAtOnce) {
  velk_test::evaluation_script_model m(1);
  // The rejection is dropped and the run goes on; the out_of_range that follows must escape with
  // its own text. Both types derive from std::logic_error, so a handler for that base would
  // wrongly count the second as a drop.
  m.double_script = {{outcome::domain_error}, {outcome::out_of_range}};
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 3, 0);
  velk::callbacks::logger logger;
  const advi_meanfield advi(model, params, rng, 1, 100, 1, 1);
  try {
    advi.calc_ELBO(normal_meanfield(params), logger);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "index");
  }
  EXPECT_EQ(m.double_points.size(), 2u);
}

TEST(AdviCalcElbo, ModelTextOfReturningEvaluationsIsLogged) {
  velk_test::evaluation_script_model m(1);
  // Three accepted values need all five steps, with two drops staying below the limit of three.
  // Text written before a throw is lost, text of a non-finite result is kept, and an empty text
  // produces no message.
  m.double_script = {{outcome::constant, 1, "first"},
                     {outcome::domain_error, 0, "lost"},
                     {outcome::not_finite, nan, "logged, then dropped"},
                     {outcome::constant, 1, ""},
                     {outcome::constant, 1, "second"}};
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 3, 0);
  velk_test::recording_logger logger;
  const advi_meanfield advi(model, params, rng, 1, 3, 1, 1);
  advi.calc_ELBO(normal_meanfield(params), logger);
  EXPECT_EQ(logger.info_messages,
            (std::vector<std::string>{"first", "logged, then dropped",
                                      "second"}));
  EXPECT_EQ(logger.from_stream, (std::vector<bool>{true, true, true}));
}

// The stream is reused between evaluations: a model that switches it to
// hex must not change how the next evaluation's text reads.
TEST(AdviCalcElbo, EachEvaluationsTextStartsWithDefaultFormatting) {
  velk_test::evaluation_script_model m(1);
  // The first evaluation switches the stream to hex and then throws, so the formatting has to be
  // restored on the rejection path too; otherwise the next 255 would read "ff".
  m.double_script = {{outcome::domain_error, 0, "", 255, true},
                     {outcome::constant, 1, "", 255},
                     {outcome::constant, 1, "", 255}};
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 3, 0);
  velk_test::recording_logger logger;
  const advi_meanfield advi(model, params, rng, 1, 2, 1, 1);
  advi.calc_ELBO(normal_meanfield(params), logger);
  EXPECT_EQ(logger.info_messages, (std::vector<std::string>{"255", "255"}));
}

TEST(AdviCalcElbo, WithoutParametersNoVariatesAreDrawn) {
  velk_test::evaluation_script_model m(0);
  m.double_script = {{outcome::constant, -3}, {outcome::constant, -4}};
  model_base& model = m;
  Eigen::VectorXd params(0);
  boost::random::mixmax rng(0, 1, 3, 0);
  const boost::random::mixmax untouched = rng;
  velk::callbacks::logger logger;
  const advi_fullrank advi(model, params, rng, 1, 2, 1, 1);
  // The mean is (-3 - 4) / 2 = -3.5, and the entropy in zero dimensions adds nothing.
  EXPECT_EQ(advi.calc_ELBO(normal_fullrank(params), logger), -3.5);
  EXPECT_TRUE(rng == untouched);
}

TEST(AdviCalcElboGrad, SizeChecksComeBeforeAnyDraw) {
  velk_test::evaluation_script_model m(3);
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(3);
  boost::random::mixmax rng(0, 1, 3, 0);
  const boost::random::mixmax untouched = rng;
  velk::callbacks::logger logger;
  const advi_meanfield advi(model, params, rng, 1, 1, 1, 1);
  normal_meanfield grad3(3), grad2(2);
  const std::string f = "velk::variational::advi::calc_ELBO_grad: ";
  // In the first row q matches neither the gradient nor the model, and the gradient mismatch must
  // be reported. In the second the gradient agrees with q, so the comparison with the model's 3 is
  // reached.
  velk_test::run_table({
      {"elbo_grad",
       [&] { advi.calc_ELBO_grad(normal_meanfield(4), grad3, logger); },
       raises::invalid_argument,
       f + "Dimension of elbo_grad (3) and Dimension of variational q (4) "
           "must match in size"},
      {"model",
       [&] { advi.calc_ELBO_grad(normal_meanfield(2), grad2, logger); },
       raises::invalid_argument,
       f + "Dimension of variational q (2) and Dimension of variables in "
           "model (3) must match in size"},
  });
  EXPECT_TRUE(rng == untouched);
  // Gradient evaluations run on tape variables and are recorded in var_points, so an empty list
  // shows the model was not evaluated for a gradient.
  EXPECT_TRUE(m.var_points.empty());
}

TEST(AdviCalcElboGrad, IsTheFamilysEstimateWithGradSamplesDraws) {
  velk_test::evaluation_script_model m(2);
  model_base& model = m;
  Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 3, 0);
  boost::random::mixmax replay = rng;
  velk::callbacks::logger logger;
  const advi_fullrank advi(model, params, rng, 6, 1, 1, 1);
  const normal_fullrank q(params);
  normal_fullrank grad(2), expected(2);
  advi.calc_ELBO_grad(q, grad, logger);
  // Calls the family directly with the same sample count and an equal generator. The model's
  // default step is quadratic with gradient -x, so the estimates depend on the points drawn.
  q.calc_grad(expected, model, params, 6, replay, logger);
  EXPECT_EQ(grad.mean(), expected.mean());
  EXPECT_EQ(grad.L_chol(), expected.L_chol());
  // Both calls evaluate the same model: 6 gradient draws each, 12 in all.
  EXPECT_EQ(m.var_points.size(), 12u);
}

}  // namespace
