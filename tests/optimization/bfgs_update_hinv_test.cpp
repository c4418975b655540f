/*
 * Folds curvature pairs (y, s) into the dense inverse-Hessian rule and compares h_inv with a
 * reference matrix built by bfgs_inverse_update from the same pairs. Both sides must start from
 * the same scaled identity, so the tests derive that scale from the pair passed with the reset.
 * The search direction is checked last, as -(H g) with the reference H.
 */
#include "update_pairs.hpp"

#include <velk/optimization/bfgs_update_hinv.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

namespace {

using velk::optimization::BFGSUpdate_HInv;
using velk_test::bfgs_inverse_update;
using velk_test::curvature_pairs;

void expect_near(const Eigen::MatrixXd& expected, const Eigen::MatrixXd& actual,
                 double tol) {
  // The sizes have to match before the loop, which indexes both matrices by the shape of expected.
  ASSERT_EQ(expected.rows(), actual.rows());
  ASSERT_EQ(expected.cols(), actual.cols());
  for (Eigen::Index i = 0; i < expected.rows(); ++i)
    for (Eigen::Index j = 0; j < expected.cols(); ++j)
      EXPECT_NEAR(expected(i, j), actual(i, j), tol) << i << ", " << j;
}

TEST(BFGSUpdate_HInv, UpdatesFoldInEveryPairSinceTheReset) {
  const int n = 4;
  const auto pairs = curvature_pairs(n, 6, 21);
  BFGSUpdate_HInv<> rule;
  const double factor = rule.update(pairs[0].y, pairs[0].s, true);
  EXPECT_DOUBLE_EQ(pairs[0].y.squaredNorm() / pairs[0].y.dot(pairs[0].s),
                   factor);
  // The returned factor is y.y / s.y, and its inverse scales the starting identity before the
  // reset pair itself is folded in.
  Eigen::MatrixXd H = (1 / factor) * Eigen::MatrixXd::Identity(n, n);
  H = bfgs_inverse_update(H, pairs[0]);
  expect_near(H, rule.h_inv, 1e-13);

  for (std::size_t k = 1; k < pairs.size(); ++k) {
    EXPECT_EQ(1.0, rule.update(pairs[k].y, pairs[k].s));
    H = bfgs_inverse_update(H, pairs[k]);
    expect_near(H, rule.h_inv, 1e-12);
  }
  // The secant equation holds for the newest pair.
  const Eigen::VectorXd Hy = rule.h_inv * pairs.back().y;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(pairs.back().s[i], Hy[i], 1e-12);

  const Eigen::VectorXd g = Eigen::VectorXd::Ones(n);
  Eigen::VectorXd p;
  rule.search_direction(p, g);
  const Eigen::VectorXd expected = -(H * g);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(expected[i], p[i], 1e-12);
}

TEST(BFGSUpdate_HInv, ResetForgetsTheMatrixAndTakesTheNewSize) {
  const auto big = curvature_pairs(5, 3, 1);
  const auto small = curvature_pairs(2, 1, 2);
  BFGSUpdate_HInv<> rule;
  EXPECT_EQ(0, rule.h_inv.size());
  // The address comparison is true for the first pair only, so just that one resets. It relies on
  // iterating by reference, as a copy would never have the address of big[0].
  for (const auto& pair : big) rule.update(pair.y, pair.s, &pair == &big[0]);
  rule.update(small[0].y, small[0].s, true);
  const double sy = small[0].s.dot(small[0].y);
  const Eigen::MatrixXd H0 =
      sy / small[0].y.squaredNorm() * Eigen::MatrixXd::Identity(2, 2);
  expect_near(bfgs_inverse_update(H0, small[0]), rule.h_inv, 1e-14);
}

}  // namespace
