/*
 * Checks the limited-memory rule, which keeps a bounded history of (rho, y, s) entries plus a
 * scale gamma and never forms a matrix. Its directions are compared with a dense matrix rebuilt
 * from the pairs that should still be in the history, with the dense BFGS rule, and with a second
 * instance given only those pairs. Updates have to arrive oldest first, because both the eviction
 * order and gamma depend on which pair is newest. The last tests cover resizing the history and
 * sizes that cannot be allocated.
 */
#include "update_pairs.hpp"

#include <support/address_space_cap.hpp>

#include <velk/optimization/bfgs_update_hinv.hpp>
#include <velk/optimization/lbfgs_update.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::optimization::BFGSUpdate_HInv;
using velk::optimization::LBFGSUpdate;
using velk_test::bfgs_inverse_update;
using velk_test::curvature_pairs;
using velk_test::update_pair;

// The inverse Hessian that the two-loop recursion applies: the BFGS update
// of each pair, oldest first, starting from gamma I with gamma from the
// newest pair.
Eigen::MatrixXd dense_lbfgs_h(const std::vector<update_pair>& pairs) {
  // Needs at least one pair, as back() on an empty vector is undefined.
  const update_pair& newest = pairs.back();
  const Eigen::Index n = newest.s.size();
  Eigen::MatrixXd H = newest.s.dot(newest.y) / newest.y.squaredNorm() *
                      Eigen::MatrixXd::Identity(n, n);
  // The order matters: these updates do not commute, and only the pair folded in last is sure to
  // satisfy H y = s.
  for (const update_pair& pair : pairs) H = bfgs_inverse_update(H, pair);
  return H;
}

// The tolerance is relative for large entries and absolute near zero: with tol 1e-12, an expected
// value of 9 may be off by 1e-11.
void expect_near(const Eigen::VectorXd& expected, const Eigen::VectorXd& actual,
                 double tol) {
  ASSERT_EQ(expected.size(), actual.size());
  for (Eigen::Index i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(expected[i], actual[i], tol * (1 + std::fabs(expected[i])))
        << "entry " << i;
}

TEST(LBFGSUpdate, TwoLoopDirectionIsTheDenseInverseHessianProduct) {
  const int n = 6;
  const auto pairs = curvature_pairs(n, 8, 11);
  const Eigen::VectorXd g = Eigen::VectorXd::LinSpaced(n, -1.0, 2.0);
  // Size 8 holds every pair and so evicts nothing, and it also exceeds the dimension 6; the
  // smaller sizes drop the oldest pairs.
  for (int history_size : {1, 3, 5, 8}) {
    SCOPED_TRACE("history size " + std::to_string(history_size));
    LBFGSUpdate<> rule(history_size);
    rule.update(pairs[0].y, pairs[0].s, true);
    for (std::size_t k = 1; k < pairs.size(); ++k)
      EXPECT_EQ(1.0, rule.update(pairs[k].y, pairs[k].s));
    ASSERT_EQ(static_cast<std::size_t>(history_size), rule.history.size());

    // Only the newest history_size pairs count.
    const std::vector<update_pair> kept(pairs.end() - history_size,
                                        pairs.end());
    Eigen::VectorXd p;
    rule.search_direction(p, g);
    expect_near(-(dense_lbfgs_h(kept) * g), p, 1e-12);
  }
}

// A full history stores each new pair in the slot of the oldest: the
// entries stay ordered oldest to newest, and the direction is bit for bit
// the one of a rule given only the kept pairs.
TEST(LBFGSUpdate, FullHistoryKeepsTheNewestPairsInOrder) {
  const int n = 4;
  const auto pairs = curvature_pairs(n, 9, 17);
  const Eigen::VectorXd g = Eigen::VectorXd::LinSpaced(n, 1.0, -2.0);
  for (int history_size : {1, 2, 3, 5}) {
    SCOPED_TRACE("history size " + std::to_string(history_size));
    LBFGSUpdate<> rotated(history_size);
    rotated.update(pairs[0].y, pairs[0].s, true);
    for (std::size_t k = 1; k < pairs.size(); ++k)
      rotated.update(pairs[k].y, pairs[k].s);
    // With nine pairs and a history of 2, first is 7, so pairs 7 and 8 must be left, at history
    // positions 0 and 1.
    const std::size_t first = pairs.size() - history_size;
    ASSERT_EQ(static_cast<std::size_t>(history_size), rotated.history.size());
    for (int k = 0; k < history_size; ++k) {
      const update_pair& pair = pairs[first + k];
      // Each entry is a tuple in the order rho = 1 / (y.s), then y, then s.
      EXPECT_EQ(1 / pair.y.dot(pair.s), std::get<0>(rotated.history[k]));
      EXPECT_EQ(pair.y, std::get<1>(rotated.history[k]));
      EXPECT_EQ(pair.s, std::get<2>(rotated.history[k]));
    }

    LBFGSUpdate<> fresh(history_size);
    // With a history size of 1 the loop below does not run, and this reset pair is the whole
    // history.
    fresh.update(pairs[first].y, pairs[first].s, true);
    for (std::size_t k = first + 1; k < pairs.size(); ++k)
      fresh.update(pairs[k].y, pairs[k].s);
    Eigen::VectorXd p_rotated, p_fresh;
    rotated.search_direction(p_rotated, g);
    fresh.search_direction(p_fresh, g);
    // Exact equality is possible because both rules hold the same entries in the same order and
    // take gamma from the same newest pair, so they perform the same arithmetic.
    EXPECT_EQ(p_fresh, p_rotated);
  }
}

TEST(LBFGSUpdate, ResetReturnsTheCurvatureScaleAndKeepsOnePair) {
  const auto pairs = curvature_pairs(4, 4, 3);
  LBFGSUpdate<> rule;
  // No reset is requested here, so the rule also has to accept its first pair as a plain update.
  for (const auto& pair : pairs) rule.update(pair.y, pair.s);
  EXPECT_EQ(4u, rule.history.size());

  const update_pair& last = pairs.back();
  const double factor = rule.update(last.y, last.s, true);
  EXPECT_DOUBLE_EQ(last.y.squaredNorm() / last.y.dot(last.s), factor);
  // The reset drops the four stored pairs but keeps the one passed along with it, which is why one
  // entry remains rather than none.
  ASSERT_EQ(1u, rule.history.size());
  EXPECT_DOUBLE_EQ(1 / last.s.dot(last.y), std::get<0>(rule.history.back()));
  EXPECT_EQ(last.y, std::get<1>(rule.history.back()));
  EXPECT_EQ(last.s, std::get<2>(rule.history.back()));
  // The stored gamma is the reciprocal of the returned factor.
  EXPECT_DOUBLE_EQ(last.s.dot(last.y) / last.y.squaredNorm(), rule.gamma);
}

// The two rules agree here because a single pair supplies both starting scales. With more pairs
// they would generally differ even if nothing were evicted: the dense rule keeps the scale of its
// reset pair, while the limited one rescales by the newest.
TEST(LBFGSUpdate, OnePairGivesTheDenseBFGSDirectionAfterAReset) {
  const auto pairs = curvature_pairs(5, 1, 7);
  const update_pair& pair = pairs[0];
  const Eigen::VectorXd g = Eigen::VectorXd::LinSpaced(5, 0.5, -1.5);

  LBFGSUpdate<> limited;
  BFGSUpdate_HInv<> dense;
  EXPECT_DOUBLE_EQ(limited.update(pair.y, pair.s, true),
                   dense.update(pair.y, pair.s, true));
  Eigen::VectorXd p_limited, p_dense;
  limited.search_direction(p_limited, g);
  dense.search_direction(p_dense, g);
  expect_near(p_dense, p_limited, 1e-13);

  // Both are -H g with H = (s.y / y.y)(I - rho s y')(I - rho y s') + rho s s'.
  const Eigen::MatrixXd H0 = pair.s.dot(pair.y) / pair.y.squaredNorm() *
                             Eigen::MatrixXd::Identity(5, 5);
  expect_near(-(bfgs_inverse_update(H0, pair) * g), p_limited, 1e-13);
}

TEST(LBFGSUpdate, OneDimensionGivesTheSecantStep) {
  // One pair in 1-D: p = -(s / y) g for both rules.
  Eigen::VectorXd s(1), y(1), g(1), p;
  s << 0.5;
  y << 2.0;
  g << 3.0;
  LBFGSUpdate<> limited;
  // Here rho = 1 / (0.5 * 2) = 1, so the factor 1 - rho s y vanishes and H = rho s^2 = 0.25
  // whatever the starting scale. The direction is then -0.25 * 3 = -0.75.
  limited.update(y, s, true);
  limited.search_direction(p, g);
  EXPECT_DOUBLE_EQ(-0.75, p[0]);
  BFGSUpdate_HInv<> dense;
  dense.update(y, s, true);
  dense.search_direction(p, g);
  EXPECT_DOUBLE_EQ(-0.75, p[0]);
}

TEST(LBFGSUpdate, EmptyHistoryGivesScaledSteepestDescent) {
  LBFGSUpdate<> rule;
  rule.gamma = 0.25;
  Eigen::VectorXd g(2), p;
  g << 4, -8;
  rule.search_direction(p, g);
  EXPECT_EQ(-1.0, p[0]);
  EXPECT_EQ(2.0, p[1]);
}

TEST(LBFGSUpdate, ShrinkingTheHistoryKeepsTheNewestPairs) {
  const auto pairs = curvature_pairs(3, 5, 5);
  LBFGSUpdate<> rule;
  for (const auto& pair : pairs) rule.update(pair.y, pair.s);
  // Five pairs shrink to two: the oldest three go, and pairs 3 and 4 keep their order.
  rule.set_history_size(2);
  EXPECT_EQ(2u, rule.history.capacity());
  ASSERT_EQ(2u, rule.history.size());
  EXPECT_EQ(pairs[3].s, std::get<2>(rule.history[0]));
  EXPECT_EQ(pairs[4].s, std::get<2>(rule.history[1]));

  // Growing raises the capacity only; the pairs dropped earlier do not come back.
  rule.set_history_size(7);
  EXPECT_EQ(7u, rule.history.capacity());
  EXPECT_EQ(2u, rule.history.size());
}

TEST(LBFGSUpdate, NegativeHistorySizeIsALengthError) {
  try {
    LBFGSUpdate<> rule(-1);
    // Reached only if the constructor accepts -1; it then ends the test with a failure.
    FAIL() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_STREQ("circular_buffer", e.what());
  }
  LBFGSUpdate<> rule;
  EXPECT_THROW(rule.set_history_size(-3), std::length_error);
}

// A history too large for memory says so in a sentence instead of the
// library's bare "std::bad_alloc".
TEST(LBFGSUpdate, HistoryTooLargeForMemoryIsNamed) {
  // The test depends on a cap on the address space to make the allocation fail, so it is skipped
  // where that cap does not work.
  if (!velk_test::address_space_cap_works) GTEST_SKIP() << "sanitizer build";
  const std::string message
      = "Not enough memory for an L-BFGS history of 2147483647 updates "
        "(history_size).";
  velk_test::expect_allocation_error([] { LBFGSUpdate<> rule(2147483647); },
                                     message);
  // Growing an existing rule must give the same message as constructing one at that size.
  velk_test::expect_allocation_error(
      [] {
        LBFGSUpdate<> rule;
        rule.set_history_size(2147483647);
      },
      message);
}

}  // namespace
