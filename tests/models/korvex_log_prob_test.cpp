// The log density in its sixteen forms: values, gradients and located
// errors.

#include "korvex_data.hpp"
#include "korvex_reference.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using korvex_test::constant_data;
using korvex_test::data_set;
using korvex_test::format;
using velk::math::var;

struct flavour {
  const char* name;
  bool propto;
  bool jacobian;
};

const flavour kFlavours[] = {{"log_prob", false, false},
                             {"log_prob_jacobian", false, true},
                             {"log_prob_propto", true, false},
                             {"log_prob_propto_jacobian", true, true}};

template <typename Vec>
auto call_std(const velk::model::model_base& m, const flavour& f, Vec& x) {
  std::vector<int> params_i;
  if (!f.propto && !f.jacobian) return m.log_prob(x, params_i, nullptr);
  if (!f.propto) return m.log_prob_jacobian(x, params_i, nullptr);
  if (!f.jacobian) return m.log_prob_propto(x, params_i, nullptr);
  return m.log_prob_propto_jacobian(x, params_i, nullptr);
}

template <typename Vec>
auto call_eigen(const velk::model::model_base& m, const flavour& f, Vec& x) {
  if (!f.propto && !f.jacobian) return m.log_prob(x, nullptr);
  if (!f.propto) return m.log_prob_jacobian(x, nullptr);
  if (!f.jacobian) return m.log_prob_propto(x, nullptr);
  return m.log_prob_propto_jacobian(x, nullptr);
}

enum class form { double_std, double_eigen, var_std, var_eigen };
const form kForms[] = {form::double_std, form::double_eigen, form::var_std,
                       form::var_eigen};
const char* form_name(form f) {
  switch (f) {
    case form::double_std:
      return "double std::vector";
    case form::double_eigen:
      return "double Eigen";
    case form::var_std:
      return "var std::vector";
    default:
      return "var Eigen";
  }
}
bool is_var(form f) { return f == form::var_std || f == form::var_eigen; }

// The value of one of the sixteen instances; the tape is reset after a var
// evaluation, also when it throws.
double evaluate(const korvex_model& m, const flavour& f, form fm,
                const std::vector<double>& theta) {
  struct reset {
    ~reset() { velk::math::recover_memory(); }
  } reset_tape;
  switch (fm) {
    case form::double_std: {
      std::vector<double> x = theta;
      return call_std(m, f, x);
    }
    case form::double_eigen: {
      Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(
          theta.data(), static_cast<Eigen::Index>(theta.size()));
      return call_eigen(m, f, x);
    }
    case form::var_std: {
      std::vector<var> x(theta.begin(), theta.end());
      return call_std(m, f, x).val();
    }
    default: {
      Eigen::Matrix<var, Eigen::Dynamic, 1> x(theta.size());
      for (std::size_t i = 0; i < theta.size(); ++i) x(i) = theta[i];
      return call_eigen(m, f, x).val();
    }
  }
}

// The gradient of one var instance by a reverse sweep.
std::vector<double> gradient(const korvex_model& m, const flavour& f, form fm,
                             const std::vector<double>& theta, double& lp) {
  std::vector<double> g(theta.size());
  if (fm == form::var_std) {
    std::vector<var> x(theta.begin(), theta.end());
    var r = call_std(m, f, x);
    lp = r.val();
    velk::math::reverse_sweep(r);
    for (std::size_t i = 0; i < x.size(); ++i) g[i] = x[i].adj();
  } else {
    Eigen::Matrix<var, Eigen::Dynamic, 1> x(theta.size());
    for (std::size_t i = 0; i < theta.size(); ++i) x(i) = theta[i];
    var r = call_eigen(m, f, x);
    lp = r.val();
    velk::math::reverse_sweep(r);
    for (std::size_t i = 0; i < theta.size(); ++i) g[i] = x(i).adj();
  }
  velk::math::recover_memory();
  return g;
}

const double kPi = 3.14159265358979323846;

// One subject, one condition, one trial: choice 2, reward 60, at the
// all-zero point (beta_mu 5, phi_mu 0, beta_sd 1, phi_sd 1, beta 5, phi 0).
TEST(KorvexLogProb, SixteenFormsAtTheOrigin) {
  const korvex_model m =
      korvex_test::make_model(constant_data(1, 1, 1, 2, 60.0), format::json);
  const std::vector<double> theta(m.num_params_r(), 0.0);
  const double full =
      2 * (-std::log(kPi) - std::log(2.0)) - std::log(2 * kPi) - std::log(4.0);
  const double jac = 2 * std::log(2.5);
  const double dropped = -2 * std::log(2.0) - std::log(4.0);
  struct row {
    const flavour& f;
    double on_double, on_var;
  };
  const row rows[] = {{kFlavours[0], full, full},
                      {kFlavours[1], full + jac, full + jac},
                      {kFlavours[2], 0.0, dropped},
                      {kFlavours[3], jac, dropped + jac}};
  EXPECT_NEAR(-6.899926, full, 1e-6);
  EXPECT_NEAR(-5.067344, full + jac, 1e-6);
  EXPECT_NEAR(-2.772589, dropped, 1e-6);
  for (const row& r : rows)
    for (form fm : kForms)
      EXPECT_NEAR(is_var(fm) ? r.on_var : r.on_double,
                  evaluate(m, r.f, fm, theta), 1e-10)
          << r.f.name << " on " << form_name(fm);
}

// Double forms drop every density term under propto: log_prob_propto is 0
// and log_prob_propto_jacobian the Jacobian total, at any valid point.
TEST(KorvexLogProb, DoubleProptoKeepsOnlyTheJacobian) {
  const data_set d = korvex_test::random_data(2, 3, 8, 11);
  const korvex_model m = korvex_test::make_model(d, format::rdump);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-2, 2);
  std::vector<double> theta(m.num_params_r());
  for (double& x : theta) x = u(rng);
  const double jac = korvex_test::constrain(theta, d.nC, d.nS).log_jacobian;
  for (form fm : {form::double_std, form::double_eigen}) {
    EXPECT_EQ(0.0, evaluate(m, kFlavours[2], fm, theta)) << form_name(fm);
    EXPECT_NEAR(jac, evaluate(m, kFlavours[3], fm, theta), 1e-12)
        << form_name(fm);
  }
}

// Against the loop-by-loop reference, on data with missed trials, in every
// form; the container never changes the value.
TEST(KorvexLogProb, MatchesTheReferenceInEveryForm) {
  const data_set d = korvex_test::random_data(2, 4, 30, 5);
  const korvex_model m = korvex_test::make_model(d, format::json);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (int point = 0; point < 3; ++point) {
    std::vector<double> theta(m.num_params_r());
    for (double& x : theta) x = u(rng);
    for (const flavour& f : kFlavours) {
      const double on_std = evaluate(m, f, form::var_std, theta);
      const double ref =
          korvex_test::reference_log_density(d, theta, f.propto, f.jacobian);
      EXPECT_NEAR(ref, on_std, 1e-9 * std::abs(ref)) << f.name;
      EXPECT_EQ(on_std, evaluate(m, f, form::var_eigen, theta)) << f.name;
      const double on_double = evaluate(m, f, form::double_std, theta);
      EXPECT_EQ(on_double, evaluate(m, f, form::double_eigen, theta)) << f.name;
      if (!f.propto) {
        EXPECT_NEAR(ref, on_double, 1e-9 * std::abs(ref)) << f.name;
      }
    }
  }
}

// The priors of the group scales sit inside the subject loop: the
// constants dropped by propto count nS * nC times.
TEST(KorvexLogProb, CauchyTermsEnterOncePerSubject) {
  const korvex_model m = korvex_test::make_model(
      korvex_test::random_data(2, 3, 4, 2), format::rdump);
  const std::vector<double> theta(m.num_params_r(), 0.3);
  const double diff = evaluate(m, kFlavours[0], form::var_std, theta) -
                      evaluate(m, kFlavours[2], form::var_std, theta);
  EXPECT_NEAR(-3 * 2 * (2 * std::log(kPi) + std::log(2 * kPi)), diff, 1e-10);
}

// A missed trial adds nothing and its reward is never read; only the
// decay acts on the learner.
TEST(KorvexLogProb, MissedTrialsAddNothing) {
  data_set d = constant_data(1, 1, 3, 1, 60.0);
  d.choice[0][0] = {3, 0, 1};
  data_set other = d;
  other.reward[0][0][1] = 117.0;
  const korvex_model m = korvex_test::make_model(d, format::json);
  const korvex_model m_other = korvex_test::make_model(other, format::json);
  const std::vector<double> theta{0.4, -0.2, 0.1, 0.3, -0.5, 1.2};
  for (const flavour& f : kFlavours) {
    const double lp = evaluate(m, f, form::double_std, theta);
    EXPECT_EQ(lp, evaluate(m_other, f, form::double_std, theta)) << f.name;
    EXPECT_NEAR(korvex_test::reference_log_density(d, theta, false, f.jacobian),
                evaluate(m, f, form::var_std, theta) +
                    (f.propto ? -2 * std::log(kPi) - std::log(2 * kPi) : 0.0),
                1e-10)
        << f.name;
  }
}

// The first chosen trial of a pair sees four equal arms: -log 4, whatever
// beta and phi are.
TEST(KorvexLogProb, FirstChoiceIsMinusLogFour) {
  const korvex_model chosen =
      korvex_test::make_model(constant_data(1, 1, 1, 3, 20.0), format::json);
  const korvex_model missed =
      korvex_test::make_model(constant_data(1, 1, 1, 0, 20.0), format::json);
  for (double x : {-3.0, 0.0, 2.5}) {
    const std::vector<double> theta{0.1, 0.2, 0.3, 0.4, x, -2 * x};
    EXPECT_NEAR(-std::log(4.0),
                evaluate(chosen, kFlavours[0], form::double_std, theta) -
                    evaluate(missed, kFlavours[0], form::double_std, theta),
                1e-12);
  }
}

// A point near where a fit of bandit data lies: beta around 0.3, scales
// around 0.4, bonus weights around 0, each coordinate moved at random.
std::vector<double> realistic_point(int nC, int nS, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> theta;
  for (double centre : {-3.5, 0.0, -1.0, -1.0})
    for (int c = 0; c < nC; ++c) theta.push_back(centre + u(rng));
  for (int k = 0; k < nC * nS; ++k) theta.push_back(-3.5 + u(rng));
  for (int k = 0; k < nC * nS; ++k) theta.push_back(2 * u(rng));
  return theta;
}

// Reverse-mode gradients against central finite differences of the double
// forms with constants kept, on a data set of realistic size.
TEST(KorvexLogProb, GradientMatchesFiniteDifferences) {
  const data_set d = korvex_test::random_data(2, 10, 150, 23);
  const korvex_model m = korvex_test::make_model(d, format::json);
  std::mt19937 rng(29);
  const double h = 1e-5;
  for (int point = 0; point < 3; ++point) {
    const std::vector<double> theta = realistic_point(d.nC, d.nS, rng);
    for (const flavour& f : kFlavours) {
      const flavour full{f.name, false, f.jacobian};
      for (form fm : {form::var_std, form::var_eigen}) {
        double lp = 0;
        const std::vector<double> g = gradient(m, f, fm, theta, lp);
        EXPECT_EQ(lp, evaluate(m, f, fm, theta));
        for (std::size_t i = 0; i < theta.size(); ++i) {
          std::vector<double> x = theta;
          x[i] = theta[i] + h;
          const double up = evaluate(m, full, form::double_std, x);
          x[i] = theta[i] - h;
          const double down = evaluate(m, full, form::double_std, x);
          const double fd = (up - down) / (2 * h);
          EXPECT_NEAR(fd, g[i], 1e-5 * std::max(1.0, std::abs(fd)))
              << f.name << " on " << form_name(fm) << ", point " << point
              << ", coordinate " << i;
        }
      }
    }
  }
}

// The gradient functions of the model layer drive the model through the
// interface and leave the tape empty.
TEST(KorvexLogProb, LogProbGradThroughTheInterface) {
  const data_set d = korvex_test::random_data(1, 3, 20, 31);
  const korvex_model m = korvex_test::make_model(d, format::json);
  const velk::model::model_base& base = m;
  std::vector<double> theta(m.num_params_r(), 0.2);
  std::vector<int> params_i;
  std::vector<double> g;
  const double lp =
      velk::model::log_prob_grad<true, true>(base, theta, params_i, g);
  double lp_direct = 0;
  const std::vector<double> g_direct =
      gradient(m, kFlavours[3], form::var_std, theta, lp_direct);
  EXPECT_EQ(lp_direct, lp);
  EXPECT_EQ(g_direct, g);
  EXPECT_EQ(0u, velk::math::tape().chain_stack.size());
  EXPECT_EQ(0u, velk::math::tape().passive_stack.size());
}

// Everything a gradient records, the fused choice nodes included, lies in
// the arena: closing a nested scope returns the tape and the arena to where
// they were, and an outer variable recorded before is left alone.
TEST(KorvexLogProb, NestedScopeReclaimsEverything) {
  const data_set d = korvex_test::random_data(2, 3, 90, 37);
  const korvex_model m = korvex_test::make_model(d, format::json);
  std::mt19937 rng(43);
  const std::vector<double> theta = realistic_point(d.nC, d.nS, rng);
  auto& tape = velk::math::tape();
  const var outer = var(2.0) * var(3.0);
  const std::size_t chain = tape.chain_stack.size();
  const std::size_t passive = tape.passive_stack.size();
  const std::size_t heap = tape.heap_object_stack.size();
  char* const next_free = tape.arena.next_free;
  const std::size_t block = tape.arena.current_block;

  std::vector<double> g_nested;
  double lp_nested = 0;
  velk::math::start_nested();
  {
    std::vector<var> x(theta.begin(), theta.end());
    std::vector<int> params_i;
    const var lp = m.log_prob_propto_jacobian(x, params_i, nullptr);
    velk::math::reverse_sweep(lp);
    lp_nested = lp.val();
    for (const var& xi : x) g_nested.push_back(xi.adj());
  }
  velk::math::recover_memory_nested();
  EXPECT_EQ(chain, tape.chain_stack.size());
  EXPECT_EQ(passive, tape.passive_stack.size());
  EXPECT_EQ(heap, tape.heap_object_stack.size());
  EXPECT_EQ(next_free, tape.arena.next_free);
  EXPECT_EQ(block, tape.arena.current_block);
  EXPECT_EQ(0.0, outer.adj());
  EXPECT_EQ(6.0, outer.val());
  velk::math::recover_memory();

  double lp = 0;
  const std::vector<double> g = gradient(m, kFlavours[3], form::var_std, theta, lp);
  EXPECT_EQ(lp, lp_nested);
  EXPECT_EQ(g, g_nested);
  EXPECT_EQ(0u, tape.chain_stack.size());
  EXPECT_EQ(0u, tape.heap_object_stack.size());
}

struct error_case {
  const char* label;
  std::vector<double> theta;  // 1 x 1 x 1 data, choice 2, reward 60
  std::string message;
  std::string propto_message = "";  // when the double propto forms differ
};

const std::string kLoc29 =
    " (in 'korvex.velk', line 29, column 2 to column 53)";
const std::string kLoc54 =
    " (in 'korvex.velk', line 54, column 6 to column 34)";
const std::string kLoc56 =
    " (in 'korvex.velk', line 56, column 6 to column 51)";
const std::string kLoc30 =
    " (in 'korvex.velk', line 30, column 2 to column 34)";
const std::string kLoc32 =
    " (in 'korvex.velk', line 32, column 2 to column 44)";
const std::string kLoc33 =
    " (in 'korvex.velk', line 33, column 2 to column 43)";
const std::string kLoc35 =
    " (in 'korvex.velk', line 35, column 2 to column 61)";
const std::string kLoc36 =
    " (in 'korvex.velk', line 36, column 2 to column 42)";
const std::string kLoc53 =
    " (in 'korvex.velk', line 53, column 6 to column 34)";
const std::string kLoc55 =
    " (in 'korvex.velk', line 55, column 6 to column 53)";
const std::string kLoc67 =
    " (in 'korvex.velk', line 67, column 8 to column 66)";

TEST(KorvexLogProb, FailuresAreLocated) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<error_case> cases{
      {"beta_sd underflows to 0",
       {0, 0, -746, 0, 0, 0},
       "Exception: normal_lpdf: Scale parameter is 0, but must be positive!" +
           kLoc55},
      {"beta_sd NaN",
       {0, 0, nan, 0, 0, 0},
       "Exception: cauchy_lpdf: Random variable is nan, but must be not nan!" +
           kLoc53,
       "Exception: normal_lpdf: Scale parameter is nan, but must be "
       "positive!" +
           kLoc55},
      {"phi infinite",
       {0, 0, 0, 0, 0, inf},
       "Exception: categorical_logit_lpmf: log odds parameter[1] is inf, but "
       "must be finite!" +
           kLoc67},
      {"one value short",
       {0, 0, 0, 0, 0},
       "Exception: no more scalars to read" + kLoc36},
      {"no values at all", {}, "Exception: no more scalars to read" + kLoc29},
      // Each read runs short at its own declaration.
      {"phi_mu missing", {0},
       "Exception: no more scalars to read" + kLoc30},
      {"beta_sd missing", {0, 0},
       "Exception: no more scalars to read" + kLoc32},
      {"phi_sd missing", {0, 0, 0},
       "Exception: no more scalars to read" + kLoc33},
      {"beta missing", {0, 0, 0, 0},
       "Exception: no more scalars to read" + kLoc35},
      {"phi_sd NaN",
       {0, 0, 0, nan, 0, 0},
       "Exception: cauchy_lpdf: Random variable is nan, but must be not nan!" +
           kLoc54,
       "Exception: normal_lpdf: Scale parameter is nan, but must be "
       "positive!" +
           kLoc56},
      {"phi_mu infinite",
       {0, inf, 0, 0, 0, 0},
       "Exception: normal_lpdf: Location parameter is inf, but must be "
       "finite!" +
           kLoc56},
  };
  const korvex_model m =
      korvex_test::make_model(constant_data(1, 1, 1, 2, 60.0), format::json);
  for (const error_case& c : cases)
    for (const flavour& f : kFlavours)
      for (form fm : kForms) {
        const bool double_propto = f.propto && !is_var(fm);
        const std::string& expected = double_propto && !c.propto_message.empty()
                                          ? c.propto_message
                                          : c.message;
        SCOPED_TRACE(std::string(c.label) + ", " + f.name + " on " +
                     form_name(fm));
        try {
          evaluate(m, f, fm, c.theta);
          ADD_FAILURE() << "no exception";
        } catch (const std::domain_error& e) {
          EXPECT_EQ(expected, e.what());
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(expected, e.what());
        }
      }
}

// The log-odds check fires at the first trial, in the order of the pairs
// (subject, then condition), whose log odds are not finite, naming the
// first such arm; a prior of a later pair that would fail comes too late.
TEST(KorvexLogProb, LogOddsFailAtTheFirstOffendingTrial) {
  const double inf = std::numeric_limits<double>::infinity();
  // phi sig overflows once sig exceeds 4.5: not on trial 1, where every
  // sig is 4, but on trial 2 for the arms that only diffused to 4.83; the
  // arm chosen on trial 1 has 3.95. beta is about 2e-9, so beta times a
  // finite bonus stays finite.
  const double big = std::numeric_limits<double>::max() / 4.5;
  data_set d = constant_data(2, 1, 2, 1, 60.0);
  d.choice[0][0] = {1, 3};
  d.choice[1][0] = {2, 2};
  const korvex_model m = korvex_test::make_model(d, format::json);
  // beta_mu, phi_mu, beta_sd, phi_sd, beta, phi; two conditions each.
  struct row {
    const char* label;
    std::vector<double> theta;
    std::string message;
  };
  const std::vector<row> rows{
      {"second trial of the first pair",
       {0, 0, 0, 0, 0, 0, 0, 0, -22, 0, big, 0},
       "Exception: categorical_logit_lpmf: log odds parameter[2] is inf, but "
       "must be finite!" +
           kLoc67},
      {"second trial of the second pair, arm 1 overflowing",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, -22, 0, -big},
       "Exception: categorical_logit_lpmf: log odds parameter[1] is -inf, "
       "but must be finite!" +
           kLoc67},
      {"first pair's choices before the second pair's prior",
       {0, 0, 0, inf, 0, 0, 0, 0, 0, 0, inf, 0},
       "Exception: categorical_logit_lpmf: log odds parameter[1] is inf, but "
       "must be finite!" +
           kLoc67},
      {"first pair's prior before the second pair's choices",
       {0, 0, inf, 0, 0, 0, 0, 0, 0, 0, 0, inf},
       "Exception: normal_lpdf: Location parameter is inf, but must be "
       "finite!" +
           kLoc56},
  };
  for (const row& r : rows)
    for (const flavour& f : kFlavours)
      for (form fm : kForms) {
        SCOPED_TRACE(std::string(r.label) + ", " + f.name + " on " +
                     form_name(fm));
        try {
          evaluate(m, f, fm, r.theta);
          ADD_FAILURE() << "no exception";
        } catch (const std::domain_error& e) {
          EXPECT_EQ(r.message, e.what());
        }
      }
  // With the first trial only, every log odds is finite.
  const korvex_model first = korvex_test::make_model(
      constant_data(2, 1, 1, 1, 60.0), format::json);
  for (const flavour& f : kFlavours)
    for (form fm : kForms)
      EXPECT_NO_THROW(evaluate(first, f, fm, rows[0].theta))
          << f.name << " on " << form_name(fm);
}

TEST(KorvexLogProb, ExtraValuesAreIgnored) {
  const korvex_model m =
      korvex_test::make_model(constant_data(1, 1, 1, 2, 60.0), format::json);
  const std::vector<double> theta(6, 0.25);
  std::vector<double> longer = theta;
  longer.push_back(1e300);
  for (const flavour& f : kFlavours)
    for (form fm : kForms)
      EXPECT_EQ(evaluate(m, f, fm, theta), evaluate(m, f, fm, longer))
          << f.name << " on " << form_name(fm);
}

}  // namespace
