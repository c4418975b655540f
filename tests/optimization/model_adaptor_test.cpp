/*
 * Checks how ModelAdaptor turns a model's log density into an objective to minimise. A call takes
 * a point, writes the negated value to f and the negated gradient to g, and returns a code: 0 for
 * success, 1 for a domain error in the model, 2 for a non-finite value, 3 for a non-finite
 * gradient. Failures with a code put one line in the message stream if there is one, while other
 * exceptions reach the caller. The adaptor also counts its evaluations, failed ones included, so
 * the tests read the code, the outputs, the stream and the counter together.
 */
#include "lambda_model.hpp"
#include "targets.hpp"

#include <velk/model/log_prob_grad.hpp>
#include <velk/optimization/model_adaptor.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::model::model_base;
using velk::optimization::ModelAdaptor;
using velk_test::correlated_gaussian;
using velk_test::gaussian_model;
using velk_test::small_korvex;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

Eigen::VectorXd vec(std::initializer_list<double> v) {
  Eigen::VectorXd x(v.size());
  Eigen::Index i = 0;
  for (double e : v) x[i++] = e;
  return x;
}

TEST(ModelAdaptor, ObjectiveIsTheNegatedLogDensityAndGradient) {
  const gaussian_model model = correlated_gaussian();
  std::stringstream msgs;
  ModelAdaptor<model_base, false> objective(model, {}, &msgs);
  const Eigen::VectorXd x = vec({0.3, -1.0, 2.0});
  double f = 0;
  // g starts without a length; the call has to size it, which is why the size is asserted before
  // entries are read.
  Eigen::VectorXd g;
  ASSERT_EQ(0, objective(x, f, g));
  // With constants dropped: lp = -r' P r / 2, grad lp = -P r.
  const Eigen::VectorXd r = x - model.mean;
  EXPECT_NEAR(0.5 * r.dot(model.precision * r), f, 1e-12);
  const Eigen::VectorXd expected_g = model.precision * r;
  ASSERT_EQ(3, g.size());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected_g[i], g[i], 1e-12) << i;
  EXPECT_EQ("", msgs.str());
  EXPECT_EQ(1u, objective.evaluations());
}

TEST(ModelAdaptor, JacobianSwitchAddsTheLogJacobianOnTheKorvexModel) {
  const auto model = small_korvex();
  ASSERT_EQ(12u, model.num_params_r());
  std::vector<double> theta = velk_test::korvex_point();
  // The map is copied into x, so the adaptors and the direct calls below work from separate but
  // equal points.
  const Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(theta.data(), 12);
  ModelAdaptor<model_base, false> plain(model, {}, nullptr);
  ModelAdaptor<model_base, true> adjusted(model, {}, nullptr);
  double f_plain = 0, f_adjusted = 0;
  Eigen::VectorXd g_plain, g_adjusted;
  ASSERT_EQ(0, plain(x, f_plain, g_plain));
  ASSERT_EQ(0, adjusted(x, f_adjusted, g_adjusted));

  // Each is minus the model layer's log density and gradient ...
  std::vector<int> no_ints;
  std::vector<double> grad;
  // Exact equality is fair here: negation does not round, so the adaptor must run the very same
  // computation. The second template flag has to match the adaptor's.
  EXPECT_EQ(-(velk::model::log_prob_grad<true, false>(model, theta, no_ints,
                                                       grad)),
            f_plain);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(-grad[i], g_plain[i]) << i;
  // This call overwrites grad, so the comparison with g_plain has to be finished before it.
  EXPECT_EQ(-(velk::model::log_prob_grad<true, true>(model, theta, no_ints,
                                                      grad)),
            f_adjusted);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(-grad[i], g_adjusted[i]) << i;

  // ... and they differ by the log-Jacobian, which the full double densities
  // give (their constants cancel in the difference).
  const double log_jacobian = model.log_prob_jacobian(theta, no_ints, nullptr) -
                              model.log_prob(theta, no_ints, nullptr);
  // Without this check, two adaptors that both ignored the switch would pass the next line
  // whenever the log-Jacobian was zero.
  EXPECT_NE(0.0, log_jacobian);
  // With J the log-Jacobian, f_plain - f_adjusted = -lp + (lp + J) = J, so the order of
  // subtraction fixes the sign.
  EXPECT_NEAR(log_jacobian, f_plain - f_adjusted, 1e-9);
  EXPECT_NE(g_plain[2], g_adjusted[2]);  // beta_sd has a lower bound
  EXPECT_EQ(g_plain[1], g_adjusted[1]);  // phi_mu is unconstrained
}

// Each failure: the point, the result, the message line and what f and g
// hold afterwards.
TEST(ModelAdaptor, FailuresAreResultsWithOneMessageLine) {
  const gaussian_model gaussian = correlated_gaussian(1.5);
  const gaussian_model independent = gaussian_model::independent(
      vec({0, 0, 0}), vec({1, 2, 3}));
  const auto korvex = small_korvex();
  std::vector<double> korvex_point(12, -0.5);

  // The model is held by pointer, so the models above must outlive the rows. The message is what a
  // stream receives; without a stream the other columns stay the same.
  struct row {
    const char* name;
    const model_base* model;
    Eigen::VectorXd x;
    int result;
    std::string message;
    bool f_written;
    // Counts the leading entries stored before the first one that is not finite; that entry and
    // those after it keep their old contents.
    Eigen::Index g_entries_written;  // -1: g untouched
  };
  Eigen::VectorXd korvex_zero_scale =
      Eigen::Map<Eigen::VectorXd>(korvex_point.data(), 12);
  korvex_zero_scale[2] = -1000;  // beta_sd = exp(-1000) = 0
  // Copied after entry 2 was set, so only that entry differs between the two points; the others
  // stay at -0.5.
  Eigen::VectorXd korvex_huge_scale = korvex_zero_scale;
  korvex_huge_scale[2] = 1000;

  // The gaussian message counts coordinates from one: its x[1] is entry 0 of the point, where 2
  // exceeds the limit 1.5. In the infinite-value row, 1e200 squared overflows a double, while the
  // gradient is linear in x and stays finite, so its three entries are written.
  const std::vector<row> rows = {
      {"domain error", &gaussian, vec({2.0, 0, 0}), 1,
       "gaussian_model: x[1] is 2, but must be less than or equal to 1.5\n",
       false, -1},
      {"located domain error in korvex", &korvex, korvex_zero_scale, 1,
       "Exception: normal_lpdf: Scale parameter is 0, but must be positive! "
       "(in 'korvex.velk', line 55, column 6 to column 53)\n",
       false, -1},
      // NaN in x[1] makes only gradient entry 1 NaN; entry 0 is written.
      {"gradient entry 1 not finite", &independent, vec({0.5, nan, 1.0}), 3,
       "Error evaluating model log probability: Non-finite gradient.\n", true,
       1},
      {"infinite value, finite gradient", &independent, vec({1e200, 0, 0}), 2,
       "Error evaluating model log probability: Non-finite function "
       "evaluation.\n",
       true, 3},
      // beta_sd = exp(1000) overflows: its own entry, index 2, is the first
      // that is not finite.
      {"korvex gradient overflows", &korvex, korvex_huge_scale, 3,
       "Error evaluating model log probability: Non-finite gradient.\n", true,
       2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool with_stream : {true, false}) {
      std::stringstream msgs;
      ModelAdaptor<model_base, false> objective(*r.model, {},
                                                with_stream ? &msgs : nullptr);
      // Both outputs start at marker values that show afterwards whether they were written. g
      // already has the point's length, so the size check below also holds when the adaptor leaves
      // it alone.
      double f = -7.25;
      Eigen::VectorXd g = Eigen::VectorXd::Constant(r.x.size(), -3.5);
      EXPECT_EQ(r.result, objective(r.x, f, g));
      EXPECT_EQ(with_stream ? r.message : "", msgs.str());
      EXPECT_EQ(1u, objective.evaluations());
      // NaN compares unequal to the marker, so a NaN stored in f counts as written.
      EXPECT_EQ(r.f_written, f != -7.25);
      ASSERT_EQ(r.x.size(), g.size());
      // With -1 the comparison is false at every index, so the whole vector must still hold -3.5.
      for (Eigen::Index i = 0; i < g.size(); ++i)
        EXPECT_EQ(i < r.g_entries_written, g[i] != -3.5) << "entry " << i;
    }
  }
}

// A NaN coordinate spoils value and gradient alike. Code 3 rather than 2 shows that the gradient
// is judged first, yet f has been stored by then.
TEST(ModelAdaptor, BothValueAndGradientBadReportsTheGradient) {
  const gaussian_model model =
      gaussian_model::independent(vec({0, 0}), vec({1, 1}));
  std::stringstream msgs;
  ModelAdaptor<model_base, false> objective(model, {}, &msgs);
  double f = 0;
  Eigen::VectorXd g;
  EXPECT_EQ(3, objective(vec({nan, 0}), f, g));
  EXPECT_TRUE(std::isnan(f));
  EXPECT_EQ("Error evaluating model log probability: Non-finite gradient.\n",
            msgs.str());
}

// std::runtime_error is not a std::domain_error, so it must not become code 1 or leave a message.
// The counter still reaches 2, so an evaluation that throws is counted as well.
TEST(ModelAdaptor, OtherExceptionsPassThroughAndStillCount) {
  const velk_test::lambda_model model(1, [](const auto& x) {
    if (velk_test::val(x[0]) > 0) throw std::runtime_error("model broke");
    return x[0] * x[0];
  });
  std::stringstream msgs;
  ModelAdaptor<model_base, true> objective(model, {}, &msgs);
  double f = 0;
  Eigen::VectorXd g;
  EXPECT_EQ(0, objective(vec({-1.0}), f, g));
  try {
    objective(vec({1.0}), f, g);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("model broke", e.what());
  }
  EXPECT_EQ("", msgs.str());
  EXPECT_EQ(2u, objective.evaluations());
  // (-1)^2 = 1 is negated to -1; the throwing call must not touch it.
  EXPECT_EQ(-1.0, f);  // from the first call
}

// Without gradient entries code 3 cannot arise, so the outcome is 0 or 2. g starts with length 2
// to show that it is shrunk to match the point.
TEST(ModelAdaptor, ZeroLengthPointDependsOnTheValueAlone) {
  const velk_test::lambda_model finite(0, [](const auto& x) {
    return velk_test::scalar_of<decltype(x)>(4.0);
  });
  ModelAdaptor<model_base, false> objective(finite, {}, nullptr);
  double f = 0;
  Eigen::VectorXd g = Eigen::VectorXd::Ones(2);
  EXPECT_EQ(0, objective(Eigen::VectorXd(0), f, g));
  EXPECT_EQ(-4.0, f);
  EXPECT_EQ(0, g.size());

  const velk_test::lambda_model infinite(0, [](const auto& x) {
    return velk_test::scalar_of<decltype(x)>(inf);
  });
  ModelAdaptor<model_base, false> bad(infinite, {}, nullptr);
  EXPECT_EQ(2, bad(Eigen::VectorXd(0), f, g));
}

TEST(ModelAdaptor, GradientKeepsItsStorageAtAFixedLength) {
  const gaussian_model model = correlated_gaussian();
  ModelAdaptor<model_base, false> objective(model, {}, nullptr);
  double f = 0;
  Eigen::VectorXd g(3);
  // Taken before the first call, so a reallocation in that call would show too.
  const double* storage = g.data();
  for (double t : {0.0, 0.5, 1.0}) {
    ASSERT_EQ(0, objective(vec({t, t, t}), f, g));
    EXPECT_EQ(storage, g.data());
  }
  EXPECT_EQ(3u, objective.evaluations());
}

}  // namespace
