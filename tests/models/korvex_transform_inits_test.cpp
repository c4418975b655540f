// Parameter values by name or as a constrained row, to the unconstrained
// vector.

#include "korvex_data.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/io/array_var_context.hpp>

#include <gtest/gtest.h>
#include <boost/random/mixmax.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using korvex_test::constant_data;
using korvex_test::format;

// The inverse of the logistic function. It returns minus infinity at 0 and infinity at 1, and
// callers divide by the upper bound of 10 first.
double logit(double u) { return std::log(u / (1 - u)); }

// 2 conditions, 3 subjects.
korvex_model model_2x3() {
  return korvex_test::make_model(constant_data(2, 3, 4, 1, 50.0), format::json);
}

// A constrained row of the 2 x 3 model, every value distinct and inside
// its bounds: beta[c][s] = c + s / 10, phi[c][s] = -s / 10 for c = 1 and
// s / 10 for c = 2.
std::vector<double> distinct_row() {
  // Positions 0-7 hold beta_mu, phi_mu, beta_sd and phi_sd, two values each. In beta and phi the
  // condition runs fastest, so with indices from 0 beta[c][s] lies at 8 + c + 2 * s and phi[c][s]
  // at 14 + c + 2 * s.
  return {0.5, 9.5, -1.0, 2.0, 0.3,  1.7, 0.6,  2.4, 1.1,  2.1,
          1.2, 2.2, 1.3,  2.3, -0.1, 0.1, -0.2, 0.2, -0.3, 0.3};
}

// The initial values of the 2 x 3 model as an R-dump text, given as the
// constrained row (first index fastest, as R stores arrays).
std::string inits_text(const std::vector<double>& row,
                       const std::string& drop = "") {
  auto vec = [&](std::size_t from, std::size_t n) {
    std::ostringstream s;
    // Seventeen significant digits bring a double back from text unchanged, so the tests on named
    // values measure the transform and not the printing.
    s.precision(17);
    s << "c(";
    for (std::size_t i = 0; i < n; ++i) s << (i ? ", " : "") << row[from + i];
    s << ")";
    return s.str();
  };
  std::string out;
  const char* names[] = {"beta_mu", "phi_mu", "beta_sd", "phi_sd"};
  // Group array k takes positions 2 * k and 2 * k + 1 of the row, so beta_sd, with k = 2, comes
  // from positions 4 and 5.
  for (int k = 0; k < 4; ++k)
    if (drop != names[k])
      out += std::string(names[k]) + " <- " + vec(2 * k, 2) + "\n";
  // The row already runs with the first index fastest, so its six values go out as they stand
  // under .Dim = c(2, 3).
  if (drop != "beta")
    out += "beta <- structure(" + vec(8, 6) + ", .Dim = c(2, 3))\n";
  if (drop != "phi")
    out += "phi <- structure(" + vec(14, 6) + ", .Dim = c(2, 3))\n";
  return out;
}

// The unconstrained image of distinct_row(): beta and phi with the subject
// fastest within a condition.
std::vector<double> expected_unconstrained(const std::vector<double>& row) {
  std::vector<double> x;
  for (int c = 0; c < 2; ++c) x.push_back(logit(row[c] / 10));
  for (int c = 0; c < 2; ++c) x.push_back(row[2 + c]);
  // One loop covers both scale arrays, beta_sd in row[4] and row[5] and phi_sd in row[6] and
  // row[7], as both have only a lower bound of 0.
  for (int c = 0; c < 4; ++c) x.push_back(std::log(row[4 + c]));
  // The subject loop is inside here, while in the row the condition runs fastest. With c = 0 and s
  // = 1 the value 1.2 moves from row[10] to x[9] and becomes logit(0.12), about -1.99.
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 3; ++s) x.push_back(logit(row[8 + c + 2 * s] / 10));
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 3; ++s) x.push_back(row[14 + c + 2 * s]);
  return x;
}

void expect_near_all(const std::vector<double>& a, const std::vector<double>& b,
                     double tol) {
  // A size mismatch ends only this helper, before it can index past the shorter vector; the
  // calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol) << "position " << i;
}

TEST(KorvexTransformInits, ByNameInBothForms) {
  const korvex_model m = model_2x3();
  const std::vector<double> row = distinct_row();
  auto context = korvex_test::read_text(inits_text(row), format::rdump);
  const std::vector<double> expected = expected_unconstrained(row);

  // The outputs start with the wrong length and stale content, here too short and below too long.
  // The call has to resize them to 20 and overwrite what was there.
  std::vector<double> x(3, 9.0);
  std::vector<int> params_i;
  m.transform_inits(*context, params_i, x, nullptr);
  expect_near_all(expected, x, 1e-12);

  Eigen::VectorXd e(50);
  m.transform_inits(*context, e, nullptr);
  expect_near_all(expected, std::vector<double>(e.data(), e.data() + e.size()),
                  1e-12);
}

// Positions 8-13 (beta) come from constrained positions 8, 10, 12, 9, 11,
// 13; positions 14-19 (phi) are copies of 14, 16, 18, 15, 17, 19.
TEST(KorvexTransformInits, UnconstrainArrayReordersBetaAndPhi) {
  const korvex_model m = model_2x3();
  const std::vector<double> row = distinct_row();
  std::vector<double> x{1, 2};
  m.unconstrain_array(row, x, nullptr);
  expect_near_all(expected_unconstrained(row), x, 1e-12);
  const int from[] = {14, 16, 18, 15, 17, 19};
  // phi has no bounds, so its values are only moved and must match exactly, without a tolerance.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(row[from[k]], x[14 + k]);

  Eigen::VectorXd e;
  m.unconstrain_array(Eigen::Map<const Eigen::VectorXd>(row.data(), 20), e,
                      nullptr);
  // The std::vector and Eigen forms must agree exactly, not just within the tolerance used above.
  EXPECT_EQ(x, std::vector<double>(e.data(), e.data() + e.size()));
}

// Unconstraining and then constraining again reproduces the row.
TEST(KorvexTransformInits, RoundTripsThroughWriteArray) {
  const korvex_model m = model_2x3();
  const std::vector<double> row = distinct_row();
  std::vector<double> x;
  m.unconstrain_array(row, x, nullptr);
  boost::random::mixmax rng;
  std::vector<int> params_i;
  std::vector<double> back;
  // With both flags false the row ends after the 20 parameters, so it can be compared with the
  // input row directly.
  m.write_array(rng, x, params_i, back, false, false);
  expect_near_all(row, back, 1e-12);

  auto context = korvex_test::read_text(inits_text(row), format::rdump);
  std::vector<double> y;
  m.transform_inits(*context, params_i, y, nullptr);
  expect_near_all(x, y, 1e-13);

  // And the other way: a random unconstrained point comes back exactly
  // enough through the constrained row.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<double> theta(20);
  for (double& t : theta) t = u(gen);
  m.write_array(rng, theta, params_i, back, false, false);
  std::vector<double> again;
  m.unconstrain_array(back, again, nullptr);
  // The tolerance is wider because going back through logit magnifies rounding: near x = 3 its
  // slope is 1 / (0.953 * 0.047), about 22.
  expect_near_all(theta, again, 1e-9);
}

struct bad_init {
  const char* label;
  std::string text;
  std::string message;
  bool domain = false;  // std::domain_error, else std::runtime_error
};

TEST(KorvexTransformInits, BadValuesAreLocated) {
  const korvex_model m = model_2x3();
  std::vector<double> row = distinct_row();
  std::vector<double> neg_sd = row;
  neg_sd[5] = -0.5;  // beta_sd[2]
  std::vector<double> big_mu = row;
  big_mu[0] = 10.5;
  std::vector<double> nan_beta = row;
  // Position 11 is 8 + c + 2 * s with c = 1 and s = 1, which is beta[2, 2] when counting from 1.
  nan_beta[11] = std::numeric_limits<double>::quiet_NaN();  // beta[2, 2]
  const std::string stage = "processing stage=parameter initialization; ";
  // Values out of bounds, NaN among them, are domain errors, while a missing variable or wrong
  // dimensions are runtime errors. Each message ends with the place where the parameter is
  // declared, so edits to the model's source that shift lines or columns change these strings.
  const std::vector<bad_init> rows{
      {"phi missing", inits_text(row, "phi"),
       "Exception: variable does not exist; " + stage +
           "variable name=phi; base type=double (in 'korvex.velk', line 36, "
           "column 2 to column 42)"},
      {"beta_sd below 0", inits_text(neg_sd),
       "Exception: lb_free: Lower bounded variable is -0.5, but must be "
       "greater than or equal to 0.000000 (in 'korvex.velk', line 32, column "
       "2 to column 44)",
       true},
      {"beta_mu above 10", inits_text(big_mu),
       "Exception: lub_free: Bounded variable is 10.5, but must be in the "
       "interval [0, 10] (in 'korvex.velk', line 29, column 2 to column 53)",
       true},
      {"beta NaN", inits_text(nan_beta),
       "Exception: lub_free: Bounded variable is nan, but must be in the "
       "interval [0, 10] (in 'korvex.velk', line 35, column 2 to column 61)",
       true},
      {"beta with one condition too few",
       "beta_mu <- c(1, 1)\nphi_mu <- c(0, 0)\nbeta_sd <- c(1, 1)\n"
       "phi_sd <- c(1, 1)\nbeta <- structure(c(1, 1, 1), .Dim = c(1, 3))\n"
       "phi <- structure(c(0, 0, 0, 0, 0, 0), .Dim = c(2, 3))\n",
       "Exception: mismatch in dimension declared and found in context; " +
           stage +
           "variable name=beta; position=0; dims declared=(2,3); dims "
           "found=(1,3) (in 'korvex.velk', line 35, column 2 to column 61)"},
  };
  for (const bad_init& r : rows) {
    SCOPED_TRACE(r.label);
    auto context = korvex_test::read_text(r.text, format::rdump);
    // A length and a value that no successful call would leave behind, so the check after the
    // exception can tell whether e was touched.
    Eigen::VectorXd e = Eigen::VectorXd::Constant(4, 7.0);
    try {
      m.transform_inits(*context, e, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& ex) {
      EXPECT_EQ(r.message, ex.what());
      // std::domain_error derives from std::logic_error, not from std::runtime_error, so these two
      // checks pin the kind of exception from both sides.
      EXPECT_EQ(r.domain,
                dynamic_cast<const std::domain_error*>(&ex) != nullptr);
      EXPECT_EQ(!r.domain,
                dynamic_cast<const std::runtime_error*>(&ex) != nullptr);
    }
    EXPECT_EQ(Eigen::VectorXd::Constant(4, 7.0), e);  // left untouched
    std::vector<double> x;
    std::vector<int> params_i;
    EXPECT_THROW(m.transform_inits(*context, params_i, x, nullptr),
                 std::exception);
    // The two forms differ after a failure: the Eigen vector keeps its old size and content, while
    // the std::vector has already been resized to 20.
    EXPECT_EQ(20u, x.size());
  }
}

// A missing parameter is found before any value is transformed, so a bad
// value elsewhere does not mask it.
TEST(KorvexTransformInits, ValidatesEveryParameterFirst) {
  const korvex_model m = model_2x3();
  std::vector<double> row = distinct_row();
  // beta_mu is now above its bound and comes before the missing phi. Transforming while reading
  // would therefore report a domain error for beta_mu first.
  row[0] = 11.0;
  auto context = korvex_test::read_text(inits_text(row, "phi"), format::rdump);
  std::vector<double> x;
  std::vector<int> params_i;
  EXPECT_THROW(
      {
        try {
          m.transform_inits(*context, params_i, x, nullptr);
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string::npos,
                    std::string(e.what()).find("variable name=phi"));
          // Rethrown so that EXPECT_THROW still sees the exception. A domain error would pass this
          // handler by and fail the outer check on its type.
          throw;
        }
      },
      std::runtime_error);
}

TEST(KorvexTransformInits, BoundsAreInclusive) {
  const korvex_model m = model_2x3();
  std::vector<double> row = distinct_row();
  // Values exactly on a bound are accepted and map to infinities: 0 and 10 to logit(0) and
  // logit(1), and a scale of 0 to log(0).
  row[0] = 0.0;
  row[1] = 10.0;
  row[4] = 0.0;
  std::vector<double> x;
  m.unconstrain_array(row, x, nullptr);
  EXPECT_EQ(-INFINITY, x[0]);
  EXPECT_EQ(INFINITY, x[1]);
  EXPECT_EQ(-INFINITY, x[4]);
}

TEST(KorvexTransformInits, UnconstrainArrayLengths) {
  const korvex_model m = model_2x3();
  std::vector<double> row = distinct_row();
  std::vector<double> longer = row;
  // Surplus values at the end of the row are ignored, so the result must equal that of the exact
  // row.
  longer.push_back(1e9);
  std::vector<double> x, y;
  m.unconstrain_array(row, x, nullptr);
  m.unconstrain_array(longer, y, nullptr);
  EXPECT_EQ(x, y);

  // One value short: phi still finds five of its six values, but its read fails as a whole.
  std::vector<double> shorter(row.begin(), row.end() - 1);
  Eigen::VectorXd e(2);
  try {
    m.unconstrain_array(Eigen::Map<const Eigen::VectorXd>(shorter.data(), 19),
                        e, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& ex) {
    EXPECT_EQ(std::string("Exception: no more scalars to read (in "
                          "'korvex.velk', line 36, column 2 to column 42)"),
              ex.what());
  }
  // beta was written; phi was not reached.
  ASSERT_EQ(20, e.size());
  for (int k = 0; k < 14; ++k) EXPECT_FALSE(std::isnan(e(k))) << k;
  for (int k = 14; k < 20; ++k) EXPECT_TRUE(std::isnan(e(k))) << k;
}

}  // namespace
