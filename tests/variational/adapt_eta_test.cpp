// Step-size adaptation: the decision table over scripted ELBO sequences,
// the family it leaves behind, its failures, and the progress lines.

#include "check_table.hpp"
#include "evaluation_script_model.hpp"
#include "families.hpp"

#include <model/recording_callbacks.hpp>
#include <velk/variational/advi.hpp>
#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>
#include <velk/variational/print_progress.hpp>

#include <boost/random/mixmax.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using velk::model::model_base;
using velk::variational::normal_fullrank;
using velk::variational::normal_meanfield;
using velk_test::outcome;
using velk_test::raises;
// Fixes the model type and the generator, so that the tests vary only the family Q.
template <class Q>
using advi_of = velk::variational::advi<model_base, Q, boost::random::mixmax>;

// Stands for a failure in the tables below. NaN compares unequal even to itself, so it has to be
// detected with std::isnan.
const double nan = std::numeric_limits<double>::quiet_NaN();
const std::string all_failed =
    "velk::variational::advi::adapt_eta: All proposed step-sizes failed. "
    "Your model may be either severely ill-conditioned or misspecified.";

// Holds no state; it exists so that each TYPED_TEST runs once for every family in the type list.
template <class Q>
class AdaptEta : public ::testing::Test {};
TYPED_TEST_SUITE(AdaptEta, velk_test::families, velk_test::family_name);

// One adaptation run. trial_elbos also fixes how many trials are expected, since the progress
// lines and the evaluation count are derived from its length, so a row must end at the trial where
// the adaptation stops.
struct eta_case {
  const char* label;
  double initial_elbo;
  std::vector<double> trial_elbos;  // NaN: the estimate fails
  // The step sizes tried are 100, 10, 1, 0.1 and 0.01, in that order.
  double eta;                       // NaN: the adaptation fails
  // The closing message; left empty and not read when eta is NaN.
  std::string success;
};

// Without parameters the family never moves and has zero entropy, so each
// ELBO estimate (one draw) is exactly the scripted value. One iteration per
// trial: one progress line per trial.
TYPED_TEST(AdaptEta, DecisionTableForScriptedElbos) {
  const std::string found = "Success! Found best value [eta = ";
  // A trial ends the search when its ELBO falls below the previous one and that previous one is
  // strictly above the initial ELBO; the previous step size wins. With -10 and {-12, -15, -9,
  // -9.5}, the fall to -15 does not count because -12 is below -10, but the fall from -9 to -9.5
  // does, giving trial 3's step size, 1. A failed estimate acts like a very low ELBO. Only a
  // result decided at the fifth trial lacks "earlier than expected".
  const std::vector<eta_case> table = {
      {"fall at the third trial", -20, {-15, -10, -12}, 10,
       found + "10] earlier than expected."},
      {"fall at the second trial", -20, {-10, -12}, 100,
       found + "100] earlier than expected."},
      {"every trial at or below the initial ELBO",
       -10, {-11, -12, -10, -13, -10}, nan, ""},
      {"rising below the initial ELBO", -10, {-20, -19, -18, -17, -16}, nan,
       ""},
      {"rising at every trial", -20, {-19, -18, -17, -16, -15}, 0.01,
       found + "0.01]."},
      {"fall at the fifth trial", -20, {-19, -18, -17, -16, -16.5}, 0.1,
       found + "0.1]."},
      {"failed fifth estimate", -20, {-19, -18, -17, -16, nan}, 0.1,
       found + "0.1]."},
      {"only the previous trial counts", -10, {-12, -15, -9, -9.5}, 1,
       found + "1] earlier than expected."},
      {"failed estimate after a rise", -20, {-10, nan}, 100,
       found + "100] earlier than expected."},
      {"failed estimate below the initial ELBO", -10, {-12, nan, -5, -6}, 1,
       found + "1] earlier than expected."},
  };
  for (const eta_case& c : table) {
    velk_test::evaluation_script_model m(0);
    // The script is consumed in call order: the initial estimate takes the first entry and each
    // trial one more.
    m.double_script.push_back({outcome::constant, c.initial_elbo});
    // A NaN entry becomes an evaluation that throws, not one that returns NaN.
    for (double e : c.trial_elbos)
      m.double_script.push_back(std::isnan(e) ? velk_test::step{outcome::domain_error}
                                              : velk_test::step{outcome::constant, e});
    model_base& model = m;
    Eigen::VectorXd params(0);
    boost::random::mixmax rng(0, 1, 1, 0);
    velk_test::recording_logger logger;
    const advi_of<TypeParam> advi(model, params, rng, 1, 1, 1, 1);
    TypeParam q(params);

    std::vector<std::string> expected = {"Begin eta adaptation."};
    // The percentage is padded to three characters: trial 1 gives "[ 20%]" and trial 5 "[100%]".
    for (std::size_t k = 1; k <= c.trial_elbos.size(); ++k)
      expected.push_back("Iteration: " + std::to_string(k) + " / 5 ["
                         + (k == 5 ? "100" : " " + std::to_string(20 * k))
                         + "%]  (Adaptation)");
    if (std::isnan(c.eta)) {
      // Caught by hand so that the whole message can be compared; a missing exception is reported
      // with the row's label and the loop goes on.
      try {
        advi.adapt_eta(q, 1, logger);
        ADD_FAILURE() << c.label << ": no exception";
      } catch (const std::domain_error& e) {
        EXPECT_EQ(std::string(e.what()), all_failed) << c.label;
      }
    } else {
      EXPECT_EQ(advi.adapt_eta(q, 1, logger), c.eta) << c.label;
      expected.push_back(c.success);
      // A success message is followed by an empty one.
      expected.push_back("");
    }
    EXPECT_EQ(logger.info_messages, expected) << c.label;
    // One evaluation for the initial ELBO and one for each trial, which shows that no trial runs
    // after the deciding one: {-10, -12} gives 3.
    EXPECT_EQ(m.double_points.size(), 1 + c.trial_elbos.size()) << c.label;
  }
}

// The two errors share one logger, so their order matters: the iteration count is rejected before
// anything is logged, whereas the failing initial ELBO comes after the opening line.
TYPED_TEST(AdaptEta, StartAndArgumentErrors) {
  velk_test::evaluation_script_model m(0);
  // The script itself is empty, so this outcome applies from the first evaluation on.
  m.double_after = {outcome::domain_error};
  model_base& model = m;
  Eigen::VectorXd params(0);
  boost::random::mixmax rng(0, 1, 1, 0);
  velk_test::recording_logger logger;
  const advi_of<TypeParam> advi(model, params, rng, 1, 3, 1, 1);
  TypeParam q(params);
  velk_test::run_table({
      {"iterations", [&] { advi.adapt_eta(q, 0, logger); },
       raises::domain_error,
       "velk::variational::advi::adapt_eta: Number of adaptation iterations "
       "is 0, but must be positive!"},
  });
  EXPECT_TRUE(logger.info_messages.empty());
  velk_test::run_table({
      {"initial ELBO", [&] { advi.adapt_eta(q, 50, logger); },
       raises::domain_error,
       "velk::variational::advi::adapt_eta: Cannot compute ELBO using the "
       "initial variational distribution. Your model may be either severely "
       "ill-conditioned or misspecified."},
  });
  EXPECT_EQ(logger.info_messages,
            (std::vector<std::string>{"Begin eta adaptation."}));
}

// The trials move the family (quadratic target); the ELBOs are scripted so
// far apart that the entropy's changes cannot alter the outcome: a rise,
// then a fall, ends with 100.
TYPED_TEST(AdaptEta, SuccessLeavesTheInitialFamily) {
  velk_test::evaluation_script_model m(2);
  // Initial ELBO, trial 1 and trial 2. The fall at trial 2 ends the search, and -1e3 is above
  // -1e6, so trial 1's step size is returned.
  m.double_script = {{outcome::constant, -1e6},
                     {outcome::constant, -1e3},
                     {outcome::constant, -1e5}};
  model_base& model = m;
  Eigen::VectorXd params(2);
  params << 0.5, -2;
  boost::random::mixmax rng(0, 1, 6, 0);
  velk::callbacks::logger logger;
  const advi_of<TypeParam> advi(model, params, rng, 1, 1, 1, 1);
  TypeParam q(params);
  // Two trials of three iterations with one gradient draw each account for the six points checked
  // next.
  EXPECT_EQ(advi.adapt_eta(q, 3, logger), 100);
  // Each trial started from the initial family.
  EXPECT_EQ(m.var_points.size(), 6u);
  const TypeParam initial(params);
  // Exact equality: the trials' steps must be undone completely, not just approximately.
  EXPECT_EQ(q.mean(), initial.mean());
  // The families name their scale differently, so the branch for the other family must not be
  // instantiated.
  if constexpr (std::is_same<TypeParam, normal_meanfield>::value)
    EXPECT_EQ(q.omega(), initial.omega());
  else
    EXPECT_EQ(q.L_chol(), initial.L_chol());
}

// Trial 5's first gradient succeeds, its second fails ten times and counts
// as zero: the family keeps only the first step, eta g / (1 + |g|) with
// eta = 0.01 (so the running average restarted at zero), and the failure
// leaves it there.
TEST(AdaptEtaFailure, FailedGradientIsAZeroStepAndTheLastTrialStays) {
  velk_test::evaluation_script_model m(2);
  // Four trials of two gradients use eight entries; the ninth is trial 5's first gradient.
  m.var_script.assign(9, {outcome::quadratic});
  m.var_after = {outcome::domain_error};
  // The initial ELBO is 0 and every later one -1e6, so no trial beats it and all five run.
  m.double_script = {{outcome::constant, 0}};
  m.double_after = {outcome::constant, -1e6};
  model_base& model = m;
  Eigen::VectorXd params(2);
  params << 1, -1;
  boost::random::mixmax rng(0, 1, 7, 0);
  velk::callbacks::logger logger;
  const advi_of<normal_meanfield> advi(model, params, rng, 1, 1, 1, 1);
  normal_meanfield q(params);
  try {
    advi.adapt_eta(q, 2, logger);
    FAIL() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(std::string(e.what()), all_failed);
  }
  // 9 successful evaluations and 10 failed attempts. This is an ASSERT because the next line
  // indexes the vector.
  ASSERT_EQ(m.var_points.size(), 19u);
  // Index 8 is the ninth point, the draw behind trial 5's only successful gradient.
  const Eigen::Array2d zeta = m.var_points[8].array();
  // Here eta is the standard normal draw, not the step size.
  const Eigen::Array2d eta = zeta - params.array();  // unit scales
  const Eigen::Array2d g_mu = -zeta;
  // The chain rule through the scale exp(omega), which is 1 at the start, plus 1 from the entropy.
  const Eigen::Array2d g_omega = -zeta * eta + 1;
  // A gradient component of 1 moves the mean by 0.01 * 1 / 2 = 0.005.
  EXPECT_TRUE(q.mean().isApprox(
      (params.array() + 0.01 * g_mu / (1 + g_mu.abs())).matrix(), 1e-15));
  // omega starts at zero, so the step is its whole value.
  EXPECT_TRUE(
      q.omega().isApprox((0.01 * g_omega / (1 + g_omega.abs())).matrix(),
                         1e-15));
}

// Throws after recording its second message, to stop a run that would
// otherwise take too long.
class stopping_logger : public velk_test::recording_logger {
 public:
  // Both overloads go through record, so the count does not depend on the form in which a message
  // arrives.
  void info(const std::string& message) override { record(message); }
  void info(const std::stringstream& message) override {
    record(message.str());
  }

 private:
  void record(const std::string& message) {
    // Stored before the throw, so that the test can still inspect the second message.
    info_messages.push_back(message);
    if (info_messages.size() == 2) throw std::runtime_error("stop");
  }
};

// Five trials of INT_MAX iterations: the total and the field width exceed
// what 32-bit arithmetic holds.
TEST(AdaptEtaCounters, TotalOfTheLongestAdaptationIsExact) {
  velk_test::evaluation_script_model m(0);
  model_base& model = m;
  Eigen::VectorXd params(0);
  boost::random::mixmax rng(0, 1, 1, 0);
  stopping_logger logger;
  const advi_of<normal_meanfield> advi(model, params, rng, 1, 1, 1, 1);
  normal_meanfield q(params);
  // The second message is the first iteration's progress line, so the run stops there.
  EXPECT_THROW(advi.adapt_eta(q, INT_MAX, logger), std::runtime_error);
  // 5 * 2147483647 = 10737418235 has 11 digits, so the 1 is padded to 11 characters.
  EXPECT_EQ(logger.info_messages,
            (std::vector<std::string>{
                "Begin eta adaptation.",
                "Iteration:           1 / 10737418235 [  0%]  (Adaptation)"}));
}

struct progress_case {
  std::int64_t m, finish, refresh;
  bool tune;
  const char* line;  // nullptr: nothing logged
};

TEST(PrintProgress, DueLinesAndTheirFields) {
  // The LL suffix makes the multiplication 64-bit; as int it would overflow.
  const std::int64_t big = 5LL * INT_MAX;
  // A line is due at the first iteration, at the last and at multiples of refresh, so 51 and 249
  // of 250 log nothing. Percentages are truncated: 7 / 9 gives 77. The iteration's width matches
  // log10(finish) rounded up: 3 for 250 but 1 for 10, which is why "1 / 10" has no padding.
  const std::vector<progress_case> table = {
      {1, 250, 50, true, "Iteration:   1 / 250 [  0%]  (Adaptation)"},
      {50, 250, 50, true, "Iteration:  50 / 250 [ 20%]  (Adaptation)"},
      {51, 250, 50, true, nullptr},
      {249, 250, 50, true, nullptr},
      {250, 250, 50, true, "Iteration: 250 / 250 [100%]  (Adaptation)"},
      {1, 10, 2, true, "Iteration: 1 / 10 [ 10%]  (Adaptation)"},
      {3, 10, 2, true, nullptr},
      {10, 10, 2, true, "Iteration: 10 / 10 [100%]  (Adaptation)"},
      {1, 1, 1, true, "Iteration: 1 / 1 [100%]  (Adaptation)"},
      {7, 9, 7, false, "Iteration: 7 / 9 [ 77%]  (Sampling)"},
      {3LL * INT_MAX, big, INT_MAX, true,
       "Iteration:  6442450941 / 10737418235 [ 60%]  (Adaptation)"},
      {big, big, INT_MAX, true,
       "Iteration: 10737418235 / 10737418235 [100%]  (Adaptation)"},
  };
  for (const progress_case& c : table) {
    // A new logger for each row, so that one row's line cannot satisfy or spoil the next.
    velk_test::recording_logger logger;
    velk::variational::print_progress(c.m, 0, c.finish, c.refresh, c.tune, "",
                                      "", logger);
    if (c.line == nullptr) {
      EXPECT_TRUE(logger.info_messages.empty()) << c.m << " / " << c.finish;
    } else {
      EXPECT_EQ(logger.info_messages, (std::vector<std::string>{c.line}));
      // The line must arrive as a single text stream message, not as a string.
      EXPECT_EQ(logger.from_stream, (std::vector<bool>{true}));
    }
  }
  velk_test::recording_logger logger;
  // The prefix and suffix are joined to the line as given, so they carry their own spaces.
  velk::variational::print_progress(2, 0, 4, 2, true, "[chain 1] ", " ...",
                                    logger);
  EXPECT_EQ(logger.info_messages,
            (std::vector<std::string>{
                "[chain 1] Iteration: 2 / 4 [ 50%]  (Adaptation) ..."}));
}

TEST(PrintProgress, FinishAndRefreshMustBePositive) {
  velk::callbacks::logger logger;
  const std::string f = "velk::variational::print_progress: ";
  velk_test::run_table({
      {"finish",
       [&] {
         // Refresh is 0 here too; the expected message shows that finish is checked first.
         velk::variational::print_progress(1, 0, 0, 0, true, "", "", logger);
       },
       raises::domain_error, f + "Final iteration is 0, but must be positive!"},
      {"refresh",
       [&] {
         // A value beyond 32 bits, so the message also shows that the refresh rate is not
         // narrowed.
         velk::variational::print_progress(1, 0, 5, -3000000000LL, true, "",
                                           "", logger);
       },
       raises::domain_error,
       f + "Refresh rate is -3000000000, but must be positive!"},
  });
}

}  // namespace
