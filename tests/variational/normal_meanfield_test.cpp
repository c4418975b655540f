// The mean-field family: construction, arithmetic, distribution operations,
// the checks of every operation in their order, and the Monte-Carlo ELBO
// gradient against a direct computation from the same draws.

#include "check_table.hpp"
#include "evaluation_script_model.hpp"

#include <model/recording_callbacks.hpp>
#include <support/gaussian_model.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using velk::variational::normal_meanfield;
using velk_test::check_case;
using velk_test::raises;

// Exercises a normal family made of a mean and a vector omega of log standard deviations, with no
// correlation between coordinates. The first tests compare construction, arithmetic, entropy and
// transform with worked values, and a table pins the order and texts of the checks. The calc_grad
// tests then follow the sampling loop: draw eta, map it to zeta, evaluate the model, drop failures
// and average what was accepted. They observe it through a copied engine, through the points a
// scripted model records and through a recording logger.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// Twice the entropy of one dimension at unit scale, hence the factor 1.5 for three dimensions in
// the tests below.
const double one_plus_log_2pi = 1 + std::log(2 * M_PI);

Eigen::VectorXd vec(std::initializer_list<double> values) {
  Eigen::VectorXd v(values.size());
  Eigen::Index i = 0;
  for (double x : values) v[i++] = x;
  return v;
}

TEST(NormalMeanfield, ConstructorsSetMeansAndLogStandardDeviations) {
  const normal_meanfield standard(3);
  EXPECT_EQ(standard.dimension(), 3);
  EXPECT_EQ(standard.mean(), Eigen::VectorXd::Zero(3));
  // Omega is a logarithm, so zero means a standard deviation of exp(0) = 1, not a degenerate
  // distribution.
  EXPECT_EQ(standard.omega(), Eigen::VectorXd::Zero(3));
  EXPECT_DOUBLE_EQ(standard.entropy(), 1.5 * one_plus_log_2pi);

  const normal_meanfield at_point(vec({1, -2}));
  EXPECT_EQ(at_point.dimension(), 2);
  EXPECT_EQ(at_point.mean(), vec({1, -2}));
  EXPECT_EQ(at_point.omega(), Eigen::VectorXd::Zero(2));

  // Minus infinity is a valid log standard deviation, since only NaN is refused; it stands for a
  // scale of exp(-inf) = 0.
  const normal_meanfield given(vec({1, 2}), vec({0.5, -inf}));
  EXPECT_EQ(given.mean(), vec({1, 2}));
  EXPECT_EQ(given.omega(), vec({0.5, -inf}));
}

TEST(NormalMeanfield, EmptyFamilyHasZeroEntropyAndMapsEmptyToEmpty) {
  const normal_meanfield empty(0);
  // Both the constant, which is proportional to the dimension, and the sum over omega vanish.
  EXPECT_EQ(empty.entropy(), 0.0);
  EXPECT_EQ(empty.transform(Eigen::VectorXd(0)).size(), 0);
}

TEST(NormalMeanfield, EntropyAddsTheLogStandardDeviations) {
  const normal_meanfield q(vec({5, 6, 7}), vec({0.25, -1, 2}));
  // The sum of omega is 0.25 - 1 + 2 = 1.25. The means 5, 6 and 7 have no effect, as shifting a
  // distribution leaves its entropy alone.
  EXPECT_DOUBLE_EQ(q.entropy(), 1.5 * one_plus_log_2pi + 1.25);
}

TEST(NormalMeanfield, TransformScalesByExpOmegaAndShiftsByMu) {
  const normal_meanfield q(vec({1, -1, 0}), vec({0, std::log(2.0), -1}));
  const Eigen::VectorXd zeta = q.transform(vec({0.5, -1.5, 2}));
  // The scales are exp(0) = 1, exp(log 2) = 2 and exp(-1). The first two entries are 1 * 0.5 + 1 =
  // 1.5 and 2 * -1.5 - 1 = -4.
  EXPECT_DOUBLE_EQ(zeta[0], 1.5);
  EXPECT_DOUBLE_EQ(zeta[1], -4.0);
  EXPECT_DOUBLE_EQ(zeta[2], 2 * std::exp(-1.0));
}

// The operators act on omega as stored, that is on the logarithms and not on the standard
// deviations. Each step continues from the result of the one before, so the order of the
// statements matters.
TEST(NormalMeanfield, ArithmeticWorksEntryByEntryOnBothVectors) {
  normal_meanfield a(vec({1, 4}), vec({9, 16}));
  const normal_meanfield b(vec({2, 8}), vec({3, 4}));

  a += b;
  EXPECT_EQ(a.mean(), vec({3, 12}));
  EXPECT_EQ(a.omega(), vec({12, 20}));
  // Gives 3 / 2 and 12 / 8 for the mean, 12 / 3 and 20 / 4 for omega.
  a /= b;
  EXPECT_EQ(a.mean(), vec({1.5, 1.5}));
  EXPECT_EQ(a.omega(), vec({4, 5}));
  a += 0.5;
  EXPECT_EQ(a.mean(), vec({2, 2}));
  EXPECT_EQ(a.omega(), vec({4.5, 5.5}));
  a *= 2;
  EXPECT_EQ(a.mean(), vec({4, 4}));
  EXPECT_EQ(a.omega(), vec({9, 11}));

  const normal_meanfield squared = b.square();
  EXPECT_EQ(squared.mean(), vec({4, 64}));
  EXPECT_EQ(squared.omega(), vec({9, 16}));
  // The square root undoes the square only because the entries of b are not negative.
  const normal_meanfield root = squared.sqrt();
  EXPECT_EQ(root.mean(), b.mean());
  EXPECT_EQ(root.omega(), b.omega());

  a = b;
  EXPECT_EQ(a.mean(), b.mean());
  EXPECT_EQ(a.omega(), b.omega());
}

TEST(NormalMeanfield, CopiesAreDeepAndSetToZeroKeepsTheDimension) {
  normal_meanfield a(vec({1, 2}), vec({3, 4}));
  const normal_meanfield copy(a);
  // Changes the source after the copy was made; shared storage would show up in the copy as
  // tenfold values.
  a *= 10;
  EXPECT_EQ(copy.mean(), vec({1, 2}));
  EXPECT_EQ(copy.omega(), vec({3, 4}));
  a.set_to_zero();
  EXPECT_EQ(a.mean(), Eigen::VectorXd::Zero(2));
  EXPECT_EQ(a.omega(), Eigen::VectorXd::Zero(2));
  a.set_mu(vec({7, 8}));
  // The setters take infinities of either sign and refuse only NaN.
  a.set_omega(vec({-inf, inf}));
  EXPECT_EQ(a.mean(), vec({7, 8}));
  EXPECT_EQ(a.omega(), vec({-inf, inf}));
}

// The NaN of an invalid operation (sqrt(-1), 0 * inf) carries the sign bit
// on this platform and prints as "-nan".
TEST(NormalMeanfield, ChecksInTheirOrderWithTheirTexts) {
  // Here the setters report under the class name, as in f + "::set_mu", and check size before NaN;
  // cases with both faults fix that order. The square roots report under the bare class name, as
  // the constructor does, with the mean checked before omega.
  const std::string f = "velk::variational::normal_meanfield";
  // The same object goes through every setter, operator and transform case, so a failure that
  // changed it would be seen after the table.
  normal_meanfield two(vec({1, 2}), vec({0, 0}));
  const normal_meanfield three(3);
  velk_test::run_table({
      {"constructor sizes before NaN",
       [] { normal_meanfield(vec({nan, 1}), vec({0, 0, 0})); },
       raises::invalid_argument,
       f + ": Dimension of mean vector (2) and Dimension of log std vector "
           "(3) must match in size"},
      {"constructor mean before log std",
       [] { normal_meanfield(vec({1, nan}), vec({nan, 0})); },
       raises::domain_error, f + ": Mean vector[2] is nan, but must be not nan!"},
      {"constructor log std",
       [] { normal_meanfield(vec({1, 2}), vec({0, nan})); },
       raises::domain_error,
       f + ": Log std vector[2] is nan, but must be not nan!"},
      {"set_mu size before NaN", [&] { two.set_mu(vec({nan, 1, 2})); },
       raises::invalid_argument,
       f + "::set_mu: Dimension of input vector (3) and Dimension of current "
           "vector (2) must match in size"},
      {"set_mu NaN", [&] { two.set_mu(vec({0, nan})); }, raises::domain_error,
       f + "::set_mu: Input vector[2] is nan, but must be not nan!"},
      {"set_omega size", [&] { two.set_omega(vec({1})); },
       raises::invalid_argument,
       f + "::set_omega: Dimension of input vector (1) and Dimension of "
           "current vector (2) must match in size"},
      {"set_omega NaN", [&] { two.set_omega(vec({nan, nan})); },
       raises::domain_error,
       f + "::set_omega: Input vector[1] is nan, but must be not nan!"},
      {"assignment", [&] { two = three; }, raises::invalid_argument,
       f + "::operator=: Dimension of lhs (2) and Dimension of rhs (3) must "
           "match in size"},
      {"addition", [&] { two += three; }, raises::invalid_argument,
       f + "::operator+=: Dimension of lhs (2) and Dimension of rhs (3) must "
           "match in size"},
      {"division", [&] { two /= three; }, raises::invalid_argument,
       f + "::operator/=: Dimension of lhs (2) and Dimension of rhs (3) must "
           "match in size"},
      {"transform size before NaN",
       [&] { two.transform(vec({nan, 0, 0})); }, raises::invalid_argument,
       f + "::transform: Dimension of mean vector (2) and Dimension of input "
           "vector (3) must match in size"},
      {"transform NaN", [&] { two.transform(vec({0, nan})); },
       raises::domain_error,
       f + "::transform: Input vector[2] is nan, but must be not nan!"},
      {"sqrt of a negative mean",
       [] { normal_meanfield(vec({-1, 1}), vec({-4, 1})).sqrt(); },
       raises::domain_error,
       f + ": Mean vector[1] is -nan, but must be not nan!"},
      {"sqrt of a negative log std only",
       [] { normal_meanfield(vec({1, 1}), vec({1, -4})).sqrt(); },
       raises::domain_error,
       f + ": Log std vector[2] is -nan, but must be not nan!"},
      {"square of an infinite entry passes",
       [] { normal_meanfield(vec({inf, 1}), vec({-inf, 1})).square(); },
       raises::nothing, ""},
  });
  // Failed setters and operators leave the family as it was.
  EXPECT_EQ(two.mean(), vec({1, 2}));
  EXPECT_EQ(two.omega(), vec({0, 0}));
}

// The draws calc_grad makes, replayed on a copy of the engine, with the
// target's gradient in closed form.
TEST(NormalMeanfieldCalcGrad, IsTheReparameterisationEstimateOfItsDraws) {
  Eigen::MatrixXd cov(3, 3);
  cov << 2, 0.5, 0, 0.5, 1, -0.3, 0, -0.3, 0.5;
  velk_test::gaussian_model target(vec({1, -1, 2}), cov, 12.5);
  velk::model::model_base& model = target;
  const normal_meanfield q(vec({0.5, 0, 1}), vec({-0.5, 0.25, 0}));
  normal_meanfield grad(3);
  Eigen::VectorXd cont_params = Eigen::VectorXd::Zero(3);
  boost::random::mixmax rng(0, 1, 77, 0);
  // The copy must be made before calc_grad advances rng; afterwards the two would yield different
  // draws.
  boost::random::mixmax replay = rng;
  velk::callbacks::logger logger;

  q.calc_grad(grad, model, cont_params, 5, rng, logger);

  boost::random::normal_distribution<double> std_normal(0, 1);
  Eigen::VectorXd mu_grad = Eigen::VectorXd::Zero(3);
  Eigen::VectorXd omega_grad = Eigen::VectorXd::Zero(3);
  for (int s = 0; s < 5; ++s) {
    Eigen::VectorXd eta(3);
    // Fills eta in coordinate order, one whole draw at a time, which is the order calc_grad has to
    // follow for the results to agree.
    for (int i = 0; i < 3; ++i) eta[i] = std_normal(replay);
    const Eigen::VectorXd zeta =
        q.omega().array().exp() * eta.array() + q.mean().array();
    // Gradient of the Gaussian log density at zeta.
    const Eigen::VectorXd g = -target.precision * (zeta - target.mean);
    mu_grad += g;
    // The derivative of zeta for omega is exp(omega) * eta. The factor exp(omega) is the same for
    // every draw, so it is left out here and applied once after averaging.
    omega_grad.array() += g.array() * eta.array();
  }
  mu_grad /= 5;
  // The entropy contains the plain sum of omega, so its gradient is 1 for each entry. It is added
  // after the averaging and scaling, which concern the model's part alone.
  omega_grad = (omega_grad / 5).array() * q.omega().array().exp() + 1;
  for (int i = 0; i < 3; ++i) {
    // A tolerance is used because the two computations may round differently.
    EXPECT_NEAR(grad.mean()[i], mu_grad[i], 1e-12) << i;
    EXPECT_NEAR(grad.omega()[i], omega_grad[i], 1e-12) << i;
  }
  // Exactly 5 x 3 variates were taken.
  EXPECT_EQ(rng(), replay());
}

TEST(NormalMeanfieldCalcGrad, DropLimitIsTenTimesTheDrawCount) {
  velk_test::evaluation_script_model m(2);
  // Makes every evaluation fail. These errors are absorbed as drops, so the exception caught below
  // is the one calc_grad raises itself, as its text confirms.
  m.var_after = {velk_test::outcome::domain_error};
  velk::model::model_base& model = m;
  const normal_meanfield q(2);
  normal_meanfield grad(2);
  Eigen::VectorXd cont_params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 5, 0);
  velk::callbacks::logger logger;
  for (int n : {1, 3}) {
    // Starts the count afresh, otherwise the 10 points for n = 1 would be added to the 30 for n =
    // 3.
    m.var_points.clear();
    try {
      q.calc_grad(grad, model, cont_params, n, rng, logger);
      FAIL() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "velk::variational::normal_meanfield::calc_grad: The number "
                "of dropped evaluations has reached its maximum amount ("
                    + std::to_string(10 * n)
                    + "). Your model may be either severely ill-conditioned "
                      "or misspecified.");
    }
    // The limit strikes on the drop that reaches it: 10 evaluations for one draw and 30 for three,
    // with none after it.
    EXPECT_EQ(m.var_points.size(), 10u * n);
  }
}

// Every std::exception and every non-finite gradient is a dropped draw; nine
// drops and a success leave an estimate resting on the one accepted draw.
TEST(NormalMeanfieldCalcGrad, DroppedDrawsAreRedrawnUpToTheLimit) {
  using velk_test::outcome;
  for (outcome failure : {outcome::domain_error, outcome::out_of_range,
                          outcome::infinite_gradient}) {
    velk_test::evaluation_script_model m(2);
    // Nine failures are one short of the limit of 10 for a single draw, so the tenth evaluation
    // still takes place and succeeds.
    m.var_script.assign(9, {failure});
    velk::model::model_base& model = m;
    const normal_meanfield q(vec({0.5, -0.5}), vec({0.1, -0.2}));
    normal_meanfield grad(2);
    Eigen::VectorXd cont_params = Eigen::VectorXd::Zero(2);
    boost::random::mixmax rng(0, 1, 9, 0);
    velk::callbacks::logger logger;
    q.calc_grad(grad, model, cont_params, 1, rng, logger);
    // Has to stop the test on failure, because the lines below index points 8 and 9.
    ASSERT_EQ(m.var_points.size(), 10u);
    // Each attempt drew afresh: the recorded points all differ.
    EXPECT_NE(m.var_points[8], m.var_points[9]);
    const Eigen::VectorXd zeta = m.var_points[9];
    const Eigen::VectorXd exp_omega = q.omega().array().exp();
    // Inverts zeta = exp(omega) * eta + mu to recover the accepted draw from the recorded point,
    // so the engine need not be replayed.
    const Eigen::VectorXd eta =
        (zeta - q.mean()).array() / exp_omega.array();
    for (int i = 0; i < 2; ++i) {
      // The accepted evaluation has gradient -zeta. With one draw the average is that value
      // itself; dividing by the number of attempts would make it ten times too small.
      EXPECT_DOUBLE_EQ(grad.mean()[i], -zeta[i]);
      EXPECT_NEAR(grad.omega()[i], -zeta[i] * eta[i] * exp_omega[i] + 1,
                  1e-12);
    }
  }
}

TEST(NormalMeanfieldCalcGrad, ModelTextOfReturningEvaluationsIsLogged) {
  using velk_test::outcome;
  velk_test::evaluation_script_model m(1);
  // Five evaluations yield the three draws requested: the first throws, the third is dropped for
  // its gradient, and the other three are accepted. Two drops stay far below the limit of 30.
  m.var_script = {{outcome::domain_error, 0, "lost"},
                  {outcome::quadratic, 0, "first"},
                  {outcome::infinite_gradient, 0, "logged, then dropped"},
                  {outcome::quadratic, 0, ""},
                  {outcome::quadratic, 0, "second"}};
  velk::model::model_base& model = m;
  const normal_meanfield q(1);
  normal_meanfield grad(1);
  Eigen::VectorXd cont_params = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 3, 0);
  velk_test::recording_logger logger;
  q.calc_grad(grad, model, cont_params, 3, rng, logger);
  // The text of a throwing evaluation is discarded and an empty text produces no message. The
  // third text appears because logging comes before the gradient is judged.
  EXPECT_EQ(logger.info_messages,
            (std::vector<std::string>{"first", "logged, then dropped",
                                      "second"}));
  EXPECT_EQ(logger.from_stream, (std::vector<bool>{true, true, true}));
}

TEST(NormalMeanfieldCalcGrad, SizeChecksComeBeforeAnyDraw) {
  velk_test::evaluation_script_model m(2);
  velk::model::model_base& model = m;
  const normal_meanfield q(2);
  normal_meanfield grad3(3), grad2(2);
  Eigen::VectorXd params2 = Eigen::VectorXd::Zero(2);
  Eigen::VectorXd params3 = Eigen::VectorXd::Zero(3);
  boost::random::mixmax rng(0, 1, 4, 0);
  // Kept for comparison with rng once both calls have failed.
  const boost::random::mixmax untouched = rng;
  velk::callbacks::logger logger;
  const std::string f = "velk::variational::normal_meanfield::calc_grad";
  velk_test::run_table({
      {"elbo_grad",
       [&] { q.calc_grad(grad3, model, params2, 1, rng, logger); },
       raises::invalid_argument,
       f + ": Dimension of elbo_grad (3) and Dimension of variational q (2) "
           "must match in size"},
      {"model",
       [&] { q.calc_grad(grad2, model, params3, 1, rng, logger); },
       raises::invalid_argument,
       f + ": Dimension of variational q (2) and Dimension of variables in "
           "model (3) must match in size"},
  });
  // Equal engine states show that no variate was taken, which comparing results alone could not
  // tell.
  EXPECT_TRUE(rng == untouched);
  EXPECT_TRUE(m.var_points.empty());
}

// The mean is stored before the log standard deviations are validated: a
// zero model gradient times an infinite scale makes a NaN omega gradient.
TEST(NormalMeanfieldCalcGrad, RejectedOmegaLeavesTheNewMeanAndTheOldOmega) {
  velk_test::evaluation_script_model m(2);
  m.var_after = {velk_test::outcome::constant, 3.0};
  velk::model::model_base& model = m;
  const normal_meanfield q(vec({0, 0}), vec({0, inf}));
  // The start values 5 and 7 differ from anything the call would compute, so they reveal which of
  // the two vectors was written.
  normal_meanfield grad(vec({5, 5}), vec({7, 7}));
  Eigen::VectorXd cont_params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 4, 0);
  velk::callbacks::logger logger;
  try {
    // The second scale is exp(inf) = inf, so its omega gradient is 0 * inf + 1, which is NaN. The
    // first is 0 * 1 + 1 = 1 and valid, hence the index 2 in the text. The draws themselves are
    // not dropped, since the model's gradient is finite.
    q.calc_grad(grad, model, cont_params, 2, rng, logger);
    FAIL() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "velk::variational::normal_meanfield::set_omega: Input "
              "vector[2] is -nan, but must be not nan!");
  }
  // A caller that catches this exception holds a half updated gradient: the mean is new, omega
  // still old.
  EXPECT_EQ(grad.mean(), vec({0, 0}));
  EXPECT_EQ(grad.omega(), vec({7, 7}));
}

}  // namespace
