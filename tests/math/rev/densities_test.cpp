/*
 * Checks the normal, Cauchy and categorical-logit log densities, on plain doubles and on var
 * operands. The double results are compared with formulas written out here. The var results must
 * repeat them, and their adjoints are read after reverse_sweep. The bool template argument set to
 * true drops the terms that depend on no var, so a call on doubles alone gives 0. All var tests
 * share one global tape: loops that sweep call recover_memory before they build new operands, and
 * counting tests take a tape_state snapshot after the operands exist, so that only the density's
 * own entries are counted.
 */
#include <velk/math/rev.hpp>

#include "tape_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::arena_vector;
using velk::math::var;
using velk_test::tape_state;
using vector_v = Eigen::Matrix<var, Eigen::Dynamic, 1>;
namespace vm = velk::math;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The exception text of call, or "" when it passes.
std::string domain_error_text(const std::function<void()>& call) {
  try {
    // Only std::domain_error is turned into text. An exception of another type leaves the helper
    // and fails the test that called it.
    call();
  } catch (const std::domain_error& e) {
    return e.what();
  }
  return "";
}

class densities : public velk_test::tape_test {};

// --- normal_lpdf ---

struct normal_case {
  const char* label;
  double y, mu, sigma;
};

// The residuals (y - mu) / sigma are 0, 0.68, -6 and about 2.53, so both signs and a point far out
// in the tail are covered.
const std::vector<normal_case> normal_points = {
    {"standard at 0", 0.0, 0.0, 1.0},
    {"off centre", 1.3, -0.4, 2.5},
    {"narrow", -0.2, 0.1, 0.05},
    {"wide", 40.0, -3.0, 17.0},
};

// Reference value in the textbook form. It divides by sigma where the density multiplies by a
// reciprocal, so the two can differ in the last bits and are compared with a tolerance.
double normal_full(double y, double mu, double sigma) {
  const double z = (y - mu) / sigma;
  return -0.5 * z * z - 0.5 * std::log(2 * M_PI) - std::log(sigma);
}

TEST_F(densities, normal_values_in_every_instance) {
  for (const normal_case& c : normal_points) {
    SCOPED_TRACE(c.label);
    const double full = normal_full(c.y, c.mu, c.sigma);
    // The tolerance grows with the value: the narrow point gives about -15.9, which allows an
    // error of about 1.7e-12.
    EXPECT_NEAR((vm::normal_lpdf<false>(c.y, c.mu, c.sigma)), full, 1e-13 * (1 + std::fabs(full)));
    EXPECT_EQ((vm::normal_lpdf<true>(c.y, c.mu, c.sigma)), 0.0);
    var y(c.y), mu(c.mu), sigma(c.sigma);
    // Exact equality: the var call has to compute its value by the same steps as the double call.
    EXPECT_EQ((vm::normal_lpdf<false>(y, mu, sigma).val()),
              (vm::normal_lpdf<false>(c.y, c.mu, c.sigma)));
    // With var operands, true drops just the constant -log(2 pi) / 2. Adding 0.9189385332046728 to
    // the full value removes that constant from the reference, while -log(sigma) stays because
    // sigma is a var.
    EXPECT_NEAR((vm::normal_lpdf<true>(y, mu, sigma).val()), full + 0.9189385332046728,
                1e-13 * (1 + std::fabs(full)));
  }
}

TEST_F(densities, normal_standard_point_exact_values) {
  EXPECT_EQ((vm::normal_lpdf<false>(0.0, 0.0, 1.0)), -0.9189385332046728);
  var y(0.0), mu(0.0), sigma(1.0);
  var lp = vm::normal_lpdf<true>(y, mu, sigma);
  EXPECT_EQ(lp.val(), 0.0);
  vm::reverse_sweep(lp);
  // The residual is 0 here, so y and mu get nothing, and sigma gets (0 - 1) / 1 = -1.
  EXPECT_EQ(y.adj(), 0.0);
  EXPECT_EQ(mu.adj(), 0.0);
  EXPECT_EQ(sigma.adj(), -1.0);
}

TEST_F(densities, normal_partials_match_hand_derivation_and_differences) {
  for (const normal_case& c : normal_points) {
    SCOPED_TRACE(c.label);
    // Drops the nodes of the previous point. The operands must be built after this call, since
    // they live on the tape it clears.
    vm::recover_memory();
    var y(c.y), mu(c.mu), sigma(c.sigma);
    vm::reverse_sweep(vm::normal_lpdf<false>(y, mu, sigma));
    const double z = (c.y - c.mu) / c.sigma;
    // For the narrow point z = -6 and sigma = 0.05, which gives 120 for y, -120 for mu and (36 -
    // 1) / 0.05 = 700 for sigma.
    EXPECT_NEAR(y.adj(), -z / c.sigma, 1e-12 * (1 + std::fabs(z / c.sigma)));
    EXPECT_NEAR(mu.adj(), z / c.sigma, 1e-12 * (1 + std::fabs(z / c.sigma)));
    EXPECT_NEAR(sigma.adj(), (z * z - 1) / c.sigma, 1e-12 * (1 + std::fabs(z * z / c.sigma)));
    // Scaling the step by sigma moves z by about 1e-6 at every point and keeps sigma - h positive,
    // even for sigma = 0.05.
    const double h = 1e-6 * c.sigma;
    auto f = [](double a, double b, double s) { return vm::normal_lpdf<false>(a, b, s); };
    // Looser than the bound used above, because central differences carry truncation and
    // cancellation error of their own.
    const double tol = 1e-5 * (1 + std::fabs(z * z / c.sigma));
    EXPECT_NEAR(y.adj(), (f(c.y + h, c.mu, c.sigma) - f(c.y - h, c.mu, c.sigma)) / (2 * h), tol);
    EXPECT_NEAR(mu.adj(), (f(c.y, c.mu + h, c.sigma) - f(c.y, c.mu - h, c.sigma)) / (2 * h), tol);
    EXPECT_NEAR(sigma.adj(), (f(c.y, c.mu, c.sigma + h) - f(c.y, c.mu, c.sigma - h)) / (2 * h), tol);
  }
}

// Value and partials computed in the stated order: the reciprocal of sigma
// first, the residual multiplied by it.
TEST_F(densities, normal_follows_its_operation_order_exactly) {
  const double y = 0.3, mu = -1.1, sigma = 0.7;
  // Multiplying by a rounded reciprocal may differ in the last bit from dividing by sigma, so the
  // exact comparisons below hold only if this order is kept.
  const double inv_sigma = 1.0 / sigma;
  const double z = (y - mu) * inv_sigma;
  const double zsq = z * z;
  // The constant is subtracted before log(sigma). Swapping the two subtractions could change the
  // rounding.
  EXPECT_EQ((vm::normal_lpdf<false>(y, mu, sigma)),
            (zsq * (-0.5) - 0.9189385332046728) - std::log(sigma));
  var yv(y), muv(mu), sv(sigma);
  var lp = vm::normal_lpdf<true>(yv, muv, sv);
  EXPECT_EQ(lp.val(), zsq * (-0.5) - std::log(sigma));
  vm::reverse_sweep(lp);
  EXPECT_EQ(yv.adj(), -(z * inv_sigma));
  EXPECT_EQ(muv.adj(), z * inv_sigma);
  // Written as two products with inv_sigma and not as (zsq - 1) * inv_sigma, which may round
  // differently.
  EXPECT_EQ(sv.adj(), zsq * inv_sigma - inv_sigma);
}

TEST_F(densities, normal_records_a_result_node_and_three_edges) {
  var y(0.5), mu(0.0), sigma(2.0);
  // Taken after the operands are built, so their own entries are not counted.
  const tape_state before = tape_state::now();
  var lp = vm::normal_lpdf<false>(y, mu, sigma);
  EXPECT_EQ(tape_state::now().passive, before.passive + 1);
  EXPECT_EQ(tape_state::now().chain, before.chain + 3);
  // The result node sits on the passive stack and has no rule of its own to run; the three chain
  // entries do the propagation.
  EXPECT_EQ(vm::tape().passive_stack.back(), static_cast<vm::vari_base*>(lp.vi_));
}

// One edge per operand in the order y, mu, sigma: the newest entry, which
// the sweep runs first, is sigma's.
TEST_F(densities, normal_edges_are_recorded_y_then_mu_then_sigma) {
  // z is 0.125, which makes all three partials nonzero: -0.0625, 0.0625 and about -0.492. The test
  // below tells a reached operand from an unreached one by that.
  var y(0.5), mu(0.25), sigma(2.0);
  const std::size_t first = vm::tape().chain_stack.size();
  var lp = vm::normal_lpdf<false>(y, mu, sigma);
  ASSERT_EQ(vm::tape().chain_stack.size(), first + 3);
  // Seeds the result by hand, because the edges are run one at a time here and not by
  // reverse_sweep.
  lp.adj() = 1.0;
  const var* operands[3] = {&y, &mu, &sigma};
  for (int e = 0; e < 3; ++e) {
    SCOPED_TRACE(e);
    vm::tape().chain_stack[first + e]->chain();
    // After edge e exactly the operands 0 to e have received something. An edge that served
    // another operand, or two at once, would break the pattern.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(operands[k]->adj() != 0.0, k <= e) << k;
  }
}

TEST_F(densities, normal_checks_in_order_with_their_texts) {
  struct row {
    const char* label;
    double y, mu, sigma;
    std::string text;
  };
  // The last two rows break several rules at once, which fixes the order y, mu, sigma: the first
  // failing operand is the one reported.
  const std::vector<row> rows = {
      {"sigma 0", 0, 0, 0.0, "normal_lpdf: Scale parameter is 0, but must be positive!"},
      {"sigma negative", 0, 0, -1.5, "normal_lpdf: Scale parameter is -1.5, but must be positive!"},
      {"sigma nan", 0, 0, nan, "normal_lpdf: Scale parameter is nan, but must be positive!"},
      {"mu inf", 0, inf, 1, "normal_lpdf: Location parameter is inf, but must be finite!"},
      {"mu nan", 0, nan, 1, "normal_lpdf: Location parameter is nan, but must be finite!"},
      {"y nan", nan, 0, 1, "normal_lpdf: Random variable is nan, but must be not nan!"},
      {"y nan first", nan, inf, -1, "normal_lpdf: Random variable is nan, but must be not nan!"},
      {"mu before sigma", 0, -inf, 0, "normal_lpdf: Location parameter is -inf, but must be finite!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(domain_error_text([&] { vm::normal_lpdf<false>(r.y, r.mu, r.sigma); }), r.text);
    // Unlike cauchy_lpdf, the normal density checks its arguments even when all are doubles and
    // the result would be 0.
    EXPECT_EQ(domain_error_text([&] { vm::normal_lpdf<true>(r.y, r.mu, r.sigma); }), r.text);
    const tape_state before = tape_state::now();
    var y(r.y), mu(r.mu), sigma(r.sigma);
    const tape_state made = tape_state::now();
    EXPECT_EQ(domain_error_text([&] { vm::normal_lpdf<true>(y, mu, sigma); }), r.text);
    EXPECT_EQ(tape_state::now().chain, made.chain);  // nothing recorded
    // The three passive entries are the operands built just above. A result node made before the
    // checks would raise the count to four.
    EXPECT_EQ(tape_state::now().passive, before.passive + 3);
  }
}

// The check on y rejects nan but lets infinity through, and the squared residual then drives the
// result to -inf.
TEST_F(densities, normal_of_infinite_y_is_minus_infinity) {
  EXPECT_EQ((vm::normal_lpdf<false>(inf, 0.0, 1.0)), -inf);
}

// --- cauchy_lpdf ---

TEST_F(densities, cauchy_values_and_partials) {
  struct row {
    const char* label;
    double y;
  };
  for (const row& r : std::vector<row>{{"0", 0.0}, {"1", 1.0}, {"-2.5", -2.5}, {"30", 30.0}}) {
    SCOPED_TRACE(r.label);
    // Each row starts from an empty tape, so y's adjoint comes from this row alone.
    vm::recover_memory();
    const double full = -std::log(M_PI) - std::log1p(r.y * r.y);
    EXPECT_NEAR((vm::cauchy_lpdf<false>(r.y, 0, 1)), full, 1e-14 * (1 + std::fabs(full)));
    EXPECT_EQ((vm::cauchy_lpdf<true>(r.y, 0, 1)), 0.0);
    var y(r.y);
    EXPECT_EQ((vm::cauchy_lpdf<false>(y, 0, 1).val()), (vm::cauchy_lpdf<false>(r.y, 0, 1)));
    var lp = vm::cauchy_lpdf<true>(y, 0, 1);
    // Only -log(pi) is dropped; the term in y remains.
    EXPECT_EQ(lp.val(), 0.0 - std::log1p(r.y * r.y));
    // The value check above left its own entries on the tape. Their result is not seeded, so they
    // add nothing to y.
    vm::reverse_sweep(lp);
    EXPECT_DOUBLE_EQ(y.adj(), -2 * r.y / (1 + r.y * r.y));
  }
  EXPECT_EQ((vm::cauchy_lpdf<false>(0.0, 0, 1)), -1.1447298858494002);
}

TEST_F(densities, cauchy_partial_at_one_is_minus_one) {
  var y(1.0);
  vm::reverse_sweep(vm::cauchy_lpdf<false>(y, 0, 1));
  EXPECT_EQ(y.adj(), -1.0);
}

TEST_F(densities, cauchy_propto_on_a_double_skips_the_check) {
  // On doubles with true the answer is 0 before the operand is looked at, so even nan is accepted.
  // With false, or with a var operand, the check runs.
  EXPECT_EQ((vm::cauchy_lpdf<true>(nan, 0, 1)), 0.0);
  EXPECT_EQ(domain_error_text([] { vm::cauchy_lpdf<false>(nan, 0, 1); }),
            "cauchy_lpdf: Random variable is nan, but must be not nan!");
  var y(nan);
  EXPECT_EQ(domain_error_text([&] { vm::cauchy_lpdf<true>(y, 0, 1); }),
            "cauchy_lpdf: Random variable is nan, but must be not nan!");
}

TEST_F(densities, cauchy_general_location_and_scale) {
  const double y = 1.5;
  // z is -1/6, so the derivative below is (1/3) / ((37/36) * 3) = 4/37, about 0.108. The extra
  // factor 3 in its divisor comes from dz/dy = 1/3.
  const double z = (y - 2) / 3.0;
  EXPECT_NEAR((vm::cauchy_lpdf<false>(y, 2, 3)), -std::log(M_PI) - std::log(3.0) - std::log1p(z * z),
              1e-14);
  var yv(y);
  vm::reverse_sweep(vm::cauchy_lpdf<false>(yv, 2, 3));
  EXPECT_DOUBLE_EQ(yv.adj(), -2 * z / ((1 + z * z) * 3.0));
  EXPECT_EQ(domain_error_text([] { vm::cauchy_lpdf<false>(0.0, 0, 0); }),
            "cauchy_lpdf: Scale parameter is 0, but must be positive!");
}

// Location and scale are plain integers here, so y is the one operand that needs an edge.
TEST_F(densities, cauchy_records_a_result_node_and_one_edge) {
  var y(0.5);
  const tape_state before = tape_state::now();
  vm::cauchy_lpdf<false>(y, 0, 1);
  EXPECT_EQ(tape_state::now().passive, before.passive + 1);
  EXPECT_EQ(tape_state::now().chain, before.chain + 1);
}

// --- categorical_logit_lpmf ---

Eigen::VectorXd vec(std::initializer_list<double> xs) {
  Eigen::VectorXd v(xs.size());
  Eigen::Index i = 0;
  for (double x : xs) v(i++) = x;
  return v;
}

TEST_F(densities, categorical_values_on_the_model_expression) {
  const Eigen::VectorXd u = vec({1.0, 2.0, 0.5, -1.0});
  const Eigen::VectorXd w = vec({0.5, -0.5, 0.0, 2.0});
  const double c = 0.7;
  // Gives 1.05, 1.05, 0.35 and 0.7. The reference is evaluated up front, while the calls below
  // receive the unevaluated product c * (u + w).
  const Eigen::VectorXd beta = ((u + w).array() * c).matrix();
  const double lse = std::log(beta.array().exp().sum());
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // Outcomes count from 1 and Eigen from 0, hence n - 1.
    EXPECT_NEAR((vm::categorical_logit_lpmf<false>(n, c * (u + w))), beta(n - 1) - lse, 1e-14);
    EXPECT_EQ((vm::categorical_logit_lpmf<true>(n, c * (u + w))), 0.0);
  }
}

TEST_F(densities, categorical_equal_odds_and_single_outcome) {
  // Four equal odds give each outcome probability 1/4. The factor 1.0 changes no value but makes
  // the argument an Eigen expression and not a plain vector.
  EXPECT_NEAR((vm::categorical_logit_lpmf<false>(3, vec({2.0, 2.0, 2.0, 2.0}) * 1.0)), -std::log(4.0),
              1e-15);
  // With one outcome the log of the summed exponentials is the odds value itself, so the
  // difference is exactly 0.
  EXPECT_EQ((vm::categorical_logit_lpmf<false>(1, vec({5.0}) * 1.0)), 0.0);
  vector_v one(1);
  one(0) = var(-3.0);
  EXPECT_EQ((vm::categorical_logit_lpmf<false>(1, arena_vector(one)).val()), 0.0);
}

TEST_F(densities, categorical_checks_outcome_before_log_odds) {
  struct row {
    const char* label;
    int n;
    std::vector<double> beta;
    std::string text;
  };
  const std::string support = "categorical_logit_lpmf: categorical outcome out of support is ";
  // The rows with n = 0 and n = 5 also hold an infinite entry, so getting the support text proves
  // that n is checked first. Positions in the texts count from 1: [4] is the last of four. With no
  // entries the interval is [1, 0], which no n satisfies.
  const std::vector<row> rows = {
      {"n 0", 0, {0, inf, 0, 0}, support + "0, but must be in the interval [1, 4]"},
      {"n K+1", 5, {0, inf, 0, 0}, support + "5, but must be in the interval [1, 4]"},
      {"K 0", 1, {}, support + "1, but must be in the interval [1, 0]"},
      {"inf odds", 2, {0, inf, 0, 0},
       "categorical_logit_lpmf: log odds parameter[2] is inf, but must be finite!"},
      {"nan odds", 1, {0, 0, 0, nan},
       "categorical_logit_lpmf: log odds parameter[4] is nan, but must be finite!"},
      {"n 1 passes", 1, {0, 1, 2, 3}, ""},
      {"n K passes", 4, {0, 1, 2, 3}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    Eigen::VectorXd b(r.beta.size());
    for (std::size_t i = 0; i < r.beta.size(); ++i) b(i) = r.beta[i];
    EXPECT_EQ(domain_error_text([&] { vm::categorical_logit_lpmf<false>(r.n, b * 1.0); }), r.text);
    EXPECT_EQ(domain_error_text([&] { vm::categorical_logit_lpmf<true>(r.n, b * 1.0); }), r.text);
    vector_v bv(b.size());
    for (Eigen::Index i = 0; i < b.size(); ++i) bv(i) = var(b(i));
    arena_vector ba(bv);
    const tape_state before = tape_state::now();
    EXPECT_EQ(domain_error_text([&] { vm::categorical_logit_lpmf<true>(r.n, ba); }), r.text);
    // A failed call must leave both stacks as they were. The passing rows are left out because
    // they record nodes.
    if (!r.text.empty()) {
      EXPECT_EQ(tape_state::now(), before);
    }
  }
}

TEST_F(densities, categorical_gradient_is_indicator_minus_softmax) {
  const std::vector<double> b = {0.3, -1.2, 2.0, 0.0};
  // The sum is about 10.04. For n = 3 the third entry gets 1 - 7.389 / 10.04, about 0.264, and the
  // others get minus their share.
  double z = 0.0;
  for (double x : b) z += std::exp(x);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    vm::recover_memory();
    vector_v bv(4);
    for (int i = 0; i < 4; ++i) bv(i) = var(b[i]);
    // The arena copy refers to the same nodes as bv, which is why the adjoints can be read through
    // bv after the sweep.
    arena_vector ba(bv);
    var lp = vm::categorical_logit_lpmf<true>(n, ba);
    EXPECT_NEAR(lp.val(), b[n - 1] - std::log(z), 1e-14);
    vm::reverse_sweep(lp);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(bv(i).adj(), (i == n - 1 ? 1.0 : 0.0) - std::exp(b[i]) / z, 1e-15) << i;
  }
}

TEST_F(densities, categorical_on_var_records_log_sum_exp_and_one_difference) {
  vector_v bv(3);
  bv << 1.0, 2.0, 3.0;
  arena_vector ba(bv);
  const tape_state before = tape_state::now();
  vm::categorical_logit_lpmf<false>(2, ba);
  EXPECT_EQ(tape_state::now().chain, before.chain + 2);      // lse rule, difference
  EXPECT_EQ(tape_state::now().passive, before.passive + 1);  // lse result
}

}  // namespace
