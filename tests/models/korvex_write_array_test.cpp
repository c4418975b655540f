// The constrained output row and the generated quantities.

#include "korvex_data.hpp"
#include "korvex_reference.hpp"

#include <models/korvex/korvex_model.hpp>

#include <gtest/gtest.h>
#include <boost/random/mixmax.hpp>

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

// Runs the std::vector overload of write_array. Theta is taken by value so the call gets a
// modifiable copy of its own, and the engine is built fresh for each row. The false argument is
// the transformed-parameter flag, which a later test shows to have no effect.
std::vector<double> row_of(const korvex_model& m, std::vector<double> theta,
                           bool generated) {
  boost::random::mixmax rng;
  std::vector<int> params_i;
  std::vector<double> out;
  m.write_array(rng, theta, params_i, out, false, generated);
  return out;
}

// The Eigen counterpart of row_of. It returns the same std::vector type so that both overloads can
// be compared with one helper or one expected row.
std::vector<double> eigen_row_of(const korvex_model& m,
                                 const std::vector<double>& theta,
                                 bool generated) {
  boost::random::mixmax rng;
  Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(
      theta.data(), static_cast<Eigen::Index>(theta.size()));
  // Starts at length 3, which matches none of the rows compared here (6, 8 or 41 values), so the
  // comparisons pass only if write_array sizes the output itself.
  Eigen::VectorXd out(3);
  m.write_array(rng, x, out, false, generated);
  return std::vector<double>(out.data(), out.data() + out.size());
}

// Equal element by element, NaN matching NaN.
void expect_same_row(const std::vector<double>& a,
                     const std::vector<double>& b) {
  // The sizes must agree before b is indexed below. A failed ASSERT leaves only this helper, and
  // the calling test carries on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // NaN is unequal to itself, so EXPECT_EQ would reject two matching NaNs. A NaN in b alone
    // still fails in the other branch, because nothing compares equal to it.
    if (std::isnan(a[i])) {
      EXPECT_TRUE(std::isnan(b[i])) << "position " << i;
    } else {
      EXPECT_EQ(a[i], b[i]) << "position " << i;
    }
  }
}

TEST(KorvexWriteArray, RowAtTheOrigin) {
  const korvex_model m =
      korvex_test::make_model(constant_data(1, 1, 1, 2, 60.0), format::json);
  const std::vector<double> theta(6, 0.0);
  // An unconstrained 0 maps to 5 for beta_mu and beta, to 0 for phi_mu and phi, and to 1 for both
  // scales. The exact comparison below relies on these values being representable without
  // rounding.
  const std::vector<double> params{5, 0, 1, 1, 5, 0};
  EXPECT_EQ(params, row_of(m, theta, false));
  EXPECT_EQ(params, eigen_row_of(m, theta, false));
  std::vector<double> with_gq = params;
  // On the first trial the four arms are still level, so each has probability 1/4 and the log
  // likelihood is -log 4. With a single trial the subject's sum is the same number, hence the
  // second push.
  with_gq.push_back(-std::log(4.0));
  with_gq.push_back(-std::log(4.0));
  for (const std::vector<double>& row :
       {row_of(m, theta, true), eigen_row_of(m, theta, true)}) {
    ASSERT_EQ(8u, row.size());
    for (std::size_t i = 0; i < 8; ++i)
      EXPECT_NEAR(with_gq[i], row[i], 1e-12) << "position " << i;
  }
}

// Trial 1 picks arm 2 and is paid 60: its estimate moves to 55 with gain
// 1/2, then decays to 54.918; arm 1, still at 50, is chosen on trial 2.
TEST(KorvexWriteArray, LogLikelihoodFollowsTheLearner) {
  data_set d = constant_data(1, 1, 2, 2, 60.0);
  d.choice[0][0] = {2, 1};
  d.reward[0][0] = {60.0, 40.0};
  const korvex_model m = korvex_test::make_model(d, format::rdump);
  const std::vector<double> row = row_of(m, std::vector<double>(6, 0.0), true);
  ASSERT_EQ(6u + 2u + 1u, row.size());
  const double v2 = 0.9836 * 55 + (1 - 0.9836) * 50;
  // With beta at 5, arm 2 leads the other three by 5 * (54.918 - 50) = 24.59 on the log-odds
  // scale. Choosing arm 1 then has probability 1 / (3 + exp(24.59)), whose log is about -24.59.
  // The literals further down pin the result independently of this formula, and the sum is -1.3863
  // - 24.59 = -25.9763.
  const double second = -std::log(3 + std::exp(5 * (v2 - 50)));
  EXPECT_NEAR(-std::log(4.0), row[6], 1e-12);
  EXPECT_NEAR(second, row[7], 1e-10);
  EXPECT_NEAR(-24.59, row[7], 1e-4);
  EXPECT_NEAR(-std::log(4.0) + second, row[8], 1e-10);
  EXPECT_NEAR(-25.9763, row[8], 1e-4);
}

// Orders and values against the reference: beta and phi condition
// fastest, log_lik subject fastest, all from the first condition only.
TEST(KorvexWriteArray, MatchesTheReferenceInOutputOrder) {
  const data_set d = korvex_test::random_data(2, 3, 6, 41);
  const korvex_model m = korvex_test::make_model(d, format::json);
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  std::vector<double> theta(m.num_params_r());
  for (double& x : theta) x = u(rng);
  const korvex_test::reference_point p =
      korvex_test::constrain(theta, d.nC, d.nS);
  const auto ll = korvex_test::reference_log_lik(d, theta);
  const std::vector<double> row = row_of(m, theta, true);
  // For 2 conditions, 3 subjects and 6 trials: four group vectors of 2, two 2 x 3 arrays, an
  // 18-value log_lik and 3 subject sums, 41 values in all.
  ASSERT_EQ(4u * 2 + 2u * 6 + 3u * 6 + 3u, row.size());
  std::vector<double> expected;
  for (const auto* x : {&p.beta_mu, &p.phi_mu, &p.beta_sd, &p.phi_sd})
    expected.insert(expected.end(), x->begin(), x->end());
  // The reference stores these by condition, then subject. Putting the subject loop outside turns
  // that round, so both conditions of subject 1 come before those of subject 2.
  for (const auto* x : {&p.beta, &p.phi})
    for (int s = 0; s < d.nS; ++s)
      for (int c = 0; c < d.nC; ++c) expected.push_back((*x)[c][s]);
  for (int t = 0; t < d.nT; ++t)
    for (int s = 0; s < d.nS; ++s) expected.push_back(ll[s][t]);
  for (int s = 0; s < d.nS; ++s) {
    // Missed trials are NaN in the reference and must be left out here, since adding one would
    // turn the whole sum into NaN.
    double sum = 0;
    for (int t = 0; t < d.nT; ++t)
      if (!std::isnan(ll[s][t])) sum += ll[s][t];
    expected.push_back(sum);
  }
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(row[i])) << "position " << i;
    } else {
      // The tolerance is absolute up to magnitude 1 and relative above it, so large negative log
      // likelihoods are not held to more digits than they carry.
      EXPECT_NEAR(expected[i], row[i], 1e-10 * std::max(1.0, std::abs(row[i])))
          << "position " << i;
    }
  }
  // The two overloads must agree exactly, not just within the tolerance used against the
  // reference.
  expect_same_row(row, eigen_row_of(m, theta, true));
}

// A missed trial keeps NaN and its reward changes nothing.
TEST(KorvexWriteArray, MissedTrialKeepsNaN) {
  data_set d = constant_data(1, 2, 3, 1, 30.0);
  // A choice of 0 marks a missed trial, here the second trial of the second subject. The trial
  // after it matters too: if the learner used the missed reward, log_lik on trial 3 would differ
  // between the two models.
  d.choice[0][1] = {4, 0, 2};
  data_set other = d;
  other.reward[0][1][1] = 99.5;
  const std::vector<double> theta{0.3, 0.1, -0.2, 0.4, 0.5, -0.6, 0.7, 1.1};
  const std::vector<double> row =
      row_of(korvex_test::make_model(d, format::json), theta, true);
  // The 8 parameters come first (4 group values and 2 * 2 subject values), then log_lik with the
  // subject fastest: trial index 1 times 2 subjects plus subject index 1 gives position 8 + 3 =
  // 11.
  EXPECT_TRUE(std::isnan(row[8 + 1 * 2 + 1]));  // log_lik[2][2]
  expect_same_row(
      row, row_of(korvex_test::make_model(other, format::json), theta, true));
}

// A subject whose every first-condition trial is missed sums to 0.
TEST(KorvexWriteArray, AllTrialsMissedSumsToZero) {
  const std::vector<double> row = row_of(
      korvex_test::make_model(constant_data(1, 1, 3, 0, 10.0), format::json),
      std::vector<double>(6, 0.2), true);
  ASSERT_EQ(6u + 3u + 1u, row.size());
  for (std::size_t i = 6; i < 9; ++i) EXPECT_TRUE(std::isnan(row[i]));
  // The sum starts from 0 and skips each NaN, so with nothing to add it stays exactly 0 and does
  // not become NaN.
  EXPECT_EQ(0.0, row[9]);
}

// The generated quantities see condition 1 only: condition 2's data and
// parameters change nothing in them.
TEST(KorvexWriteArray, GeneratedQuantitiesIgnoreLaterConditions) {
  const data_set d = korvex_test::random_data(2, 2, 5, 47);
  data_set other = d;
  // Moves each choice on by one, with 4 wrapping to 1 and a missed 0 becoming 1, so every choice
  // in condition 2 changes.
  for (auto& s : other.choice[1])
    for (int& ch : s) ch = ch == 4 ? 1 : ch + 1;
  for (auto& s : other.reward[1])
    for (double& r : s) r = 120.0 - r;
  std::vector<double> theta(4 * 2 + 2 * 4, 0.2);
  std::vector<double> moved = theta;
  // Picks out the condition 2 coordinates. In the group vectors these are the odd positions. In
  // the unconstrained subject blocks the condition is slowest, unlike in the output row, so they
  // are the last two of each block of four.
  for (int k : {1, 3, 5, 7, 8 + 2, 8 + 3, 12 + 2, 12 + 3}) moved[k] = -1.3;
  const std::vector<double> a =
      row_of(korvex_test::make_model(d, format::json), theta, true);
  const std::vector<double> b =
      row_of(korvex_test::make_model(other, format::json), moved, true);
  ASSERT_EQ(a.size(), b.size());
  // Position 16 is where the generated quantities start: 4 * 2 group values and 2 * 4 subject
  // values precede them.
  const std::vector<double> gq_a(a.begin() + 16, a.end());
  const std::vector<double> gq_b(b.begin() + 16, b.end());
  expect_same_row(gq_a, gq_b);
  EXPECT_NE(a[1], b[1]);  // the parameter block does see the change
}

TEST(KorvexWriteArray, EngineAndTransformedFlagAreNotUsed) {
  const korvex_model m = korvex_test::make_model(
      korvex_test::random_data(1, 2, 4, 53), format::json);
  std::vector<double> theta(m.num_params_r(), 0.1);
  std::vector<int> params_i;
  boost::random::mixmax rng(7);
  // A copy of the engine taken before the calls. Equality afterwards shows that neither call drew
  // a number, even with generated quantities requested.
  const boost::random::mixmax before = rng;
  std::vector<double> with, without;
  m.write_array(rng, theta, params_i, with, true, true);
  m.write_array(rng, theta, params_i, without, false, true);
  expect_same_row(with, without);
  EXPECT_TRUE(before == rng);
}

TEST(KorvexWriteArray, LongerPointIsFine) {
  const korvex_model m =
      korvex_test::make_model(constant_data(1, 1, 2, 3, 10.0), format::json);
  std::vector<double> theta(6, 0.4);
  std::vector<double> longer = theta;
  longer.push_back(5.0);
  // Reads go from the front and stop once the six declared values are filled, so the seventh value
  // is left alone. Too few values is an error, as the table further down shows.
  expect_same_row(row_of(m, theta, true), row_of(m, longer, true));
}

// One input that makes write_array throw, with the exact text and exception type expected and how
// much of the row should have been filled by then.
struct failing_row {
  const char* label;
  std::vector<double> theta;  // 1 x 1 x 1 data, choice 2
  std::string message;
  std::size_t written;  // values written before the failure
  bool domain;          // std::domain_error, else std::runtime_error
};

TEST(KorvexWriteArray, FailuresAreLocatedAndLeaveNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  // Six values are needed. With fewer, the read of the first incomplete declaration throws before
  // anything is written, even if earlier declarations were read in full, so written is 0. The
  // infinite phi is read and written normally and fails only in the likelihood, after all 6
  // parameters.
  const std::vector<failing_row> rows{
      {"phi infinite",
       {0, 0, 0, 0, 0, inf},
       "Exception: categorical_logit_lpmf: log odds parameter[1] is inf, but "
       "must be finite! (in 'korvex.velk', line 111, column 8 to column 86)",
       6,
       true},
      {"one value short",
       {0, 0, 0, 0, 0},
       "Exception: no more scalars to read (in 'korvex.velk', line 36, "
       "column 2 to column 42)",
       0,
       false},
      // Each read runs short at its own declaration.
      {"beta missing",
       {0, 0, 0, 0},
       "Exception: no more scalars to read (in 'korvex.velk', line 35, "
       "column 2 to column 61)",
       0,
       false},
      {"phi_sd missing",
       {0, 0, 0},
       "Exception: no more scalars to read (in 'korvex.velk', line 33, "
       "column 2 to column 43)",
       0,
       false},
      {"beta_sd missing",
       {0, 0},
       "Exception: no more scalars to read (in 'korvex.velk', line 32, "
       "column 2 to column 44)",
       0,
       false},
      {"phi_mu missing",
       {0},
       "Exception: no more scalars to read (in 'korvex.velk', line 30, "
       "column 2 to column 34)",
       0,
       false},
      {"beta_mu missing",
       {},
       "Exception: no more scalars to read (in 'korvex.velk', line 29, "
       "column 2 to column 53)",
       0,
       false},
  };
  const korvex_model m =
      korvex_test::make_model(constant_data(1, 1, 1, 2, 60.0), format::json);
  for (const failing_row& r : rows) {
    SCOPED_TRACE(r.label);
    boost::random::mixmax rng;
    std::vector<double> theta = r.theta;
    std::vector<int> params_i;
    // Starts with the wrong length and no NaN, so stale values would show if the row were not
    // resized to 8 and filled with NaN before the first step that can throw.
    std::vector<double> out{1, 2, 3};
    try {
      m.write_array(rng, theta, params_i, out, false, true);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(r.message, e.what());
      // std::domain_error derives from std::logic_error and not from std::runtime_error, so the
      // two casts exclude each other. Together they show that adding the location to the message
      // keeps the kind of exception.
      EXPECT_EQ(r.domain,
                dynamic_cast<const std::domain_error*>(&e) != nullptr);
      EXPECT_EQ(!r.domain,
                dynamic_cast<const std::runtime_error*>(&e) != nullptr);
    }
    ASSERT_EQ(8u, out.size());
    // Checks both sides of the boundary: positions before written hold numbers, which may be
    // infinite, and positions from written on hold NaN.
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(i >= r.written, std::isnan(out[i])) << "position " << i;
  }
}

}  // namespace
