// The learner's states kept with the data: one per chosen trial, in the
// order the log density visits the (subject, condition) pairs, each the
// state before that trial's update.

#include "korvex_data.hpp"

#include <models/korvex/learner_features.hpp>
#include <models/korvex/learner_steps.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using korvex_model_namespace::learner_features;
using korvex_model_namespace::learner_state;
using korvex_test::data_set;

learner_features features_of(const data_set& d) {
  return learner_features(d.choice, d.reward, 50, 4, 4, 2.8, 0.9836, 50);
}

TEST(KorvexLearnerFeatures, StateAfterOneChosenTrial) {
  // Choice 2 with reward 60: pe 10, gain 0.5, v 55 and sig sqrt(8) before
  // the decay; the other arms only decay and diffuse.
  data_set d = korvex_test::constant_data(1, 1, 2, 2, 60.0);
  const learner_features f = features_of(d);
  ASSERT_EQ(2u, f.count(0, 0));
  const learner_state* x = f.states(0, 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(50.0, x[0].v[k]);
    EXPECT_EQ(4.0, x[0].sig[k]);
  }
  EXPECT_EQ(1, f.arms(0, 0)[0]);
  EXPECT_NEAR(54.918, x[1].v[1], 1e-12);
  EXPECT_NEAR(3.9471, x[1].sig[1], 1e-4);
  for (int k : {0, 2, 3}) {
    EXPECT_NEAR(50.0, x[1].v[k], 1e-12);
    EXPECT_NEAR(4.8290, x[1].sig[k], 1e-4);
  }
}

// The states are those of the recursion run trial by trial with the
// model's steps, bit for bit; missed trials keep no state but still decay.
TEST(KorvexLearnerFeatures, MatchesTheRecursionOnEveryPair) {
  const data_set d = korvex_test::random_data(2, 3, 50, 41);
  const learner_features f = features_of(d);
  const learner_state* previous_end = nullptr;
  for (int s = 0; s < d.nS; ++s)
    for (int c = 0; c < d.nC; ++c) {
      SCOPED_TRACE(::testing::Message() << "c " << c << ", s " << s);
      const learner_state* x = f.states(c, s);
      // Pairs lie one after another, subject by subject.
      if (previous_end != nullptr) {
        EXPECT_EQ(previous_end, x);
      }
      previous_end = x + f.count(c, s);
      double v[4] = {50, 50, 50, 50};
      double sig[4] = {4, 4, 4, 4};
      std::size_t i = 0;
      for (int t = 0; t < d.nT; ++t) {
        const int ch = d.choice[c][s][t];
        if (ch != 0) {
          ASSERT_LT(i, f.count(c, s));
          EXPECT_EQ(ch - 1, f.arms(c, s)[i]);
          for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[k], x[i].v[k]) << "trial " << t;
            EXPECT_EQ(sig[k], x[i].sig[k]) << "trial " << t;
          }
          ++i;
          korvex_model_namespace::internal::kalman_update(
              v[ch - 1], sig[ch - 1], d.reward[c][s][t], 16.0, v[ch - 1],
              sig[ch - 1]);
        }
        for (int k = 0; k < 4; ++k) {
          v[k] = 0.9836 * v[k] + (1 - 0.9836) * 50.0;
          sig[k] = korvex_model_namespace::internal::diffuse_sd(
              sig[k], 0.9836 * 0.9836, 2.8 * 2.8);
        }
      }
      EXPECT_EQ(i, f.count(c, s));
    }
}

TEST(KorvexLearnerFeatures, MissedTrialsKeepNoStateAndCostNothing) {
  data_set d = korvex_test::constant_data(2, 2, 4, 0, 10.0);
  d.choice[1][0] = {0, 3, 0, 4};
  const learner_features f = features_of(d);
  EXPECT_EQ(0u, f.count(0, 0));
  EXPECT_EQ(0u, f.count(0, 1));
  EXPECT_EQ(0u, f.count(1, 1));
  ASSERT_EQ(2u, f.count(1, 0));
  EXPECT_EQ(2, f.arms(1, 0)[0]);
  EXPECT_EQ(3, f.arms(1, 0)[1]);
  // The second chosen trial sees the first one's update of arm 3.
  EXPECT_NE(f.states(1, 0)[0].v[2], f.states(1, 0)[1].v[2]);
  // 64 bytes of state and one arm per chosen trial, one offset per pair.
  EXPECT_EQ(2 * 65 + 5 * sizeof(std::size_t), f.memory_bytes());
}

}  // namespace
