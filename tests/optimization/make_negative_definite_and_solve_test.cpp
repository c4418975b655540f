/*
 * Solves small systems whose eigenvalues are known or whose solution can be multiplied back. The
 * vector argument is both input and output: it holds the gradient g on entry and the solution d on
 * return, so each test that needs g afterwards keeps a copy.
 */
#include <velk/optimization/make_negative_definite_and_solve.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using velk::optimization::make_negative_definite_and_solve;

// Each eigenvalue enters with its absolute value: d = -V |Lambda|^-1 V' g,
// which points uphill (g.d < 0 moves x - d up) for a saddle or a minimum
// as for a maximum.
TEST(MakeNegativeDefiniteAndSolve, EveryEigenvalueMadeNegative) {
  const double c = std::cos(0.5), s = std::sin(0.5);
  Eigen::Matrix2d R;
  // R is a rotation, so its columns are orthonormal and serve as the eigenvectors of each H built
  // below.
  R << c, -s, s, c;
  const struct {
    const char* name;
    Eigen::Vector2d eigenvalues;
  } cases[] = {
      {"maximum", {-2.0, -4.0}},
      {"saddle", {2.0, -3.0}},
      {"minimum", {0.5, 8.0}},
  };
  const Eigen::Vector2d g(1.5, -0.5);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Eigen::MatrixXd H = R * k.eigenvalues.asDiagonal() * R.transpose();
    Eigen::MatrixXd H_in = H;
    Eigen::VectorXd d = g;
    make_negative_definite_and_solve(H_in, d);
    // For the saddle the eigenvalues 2 and -3 contribute the factors -1/2 and -1/3.
    const Eigen::Vector2d expected =
        -(R * k.eigenvalues.cwiseAbs().cwiseInverse().asDiagonal() *
          R.transpose() * g);
    EXPECT_NEAR(expected[0], d[0], 1e-14);
    EXPECT_NEAR(expected[1], d[1], 1e-14);
    // In the eigenbasis g.d is minus the sum of (v.g)^2 / |lambda|, which is negative for any
    // nonzero g.
    EXPECT_LT(g.dot(d), 0);
    EXPECT_EQ(H, H_in);
  }
}

TEST(MakeNegativeDefiniteAndSolve, NegativeDefiniteHessianGivesTheNewtonStep) {
  Eigen::MatrixXd H(3, 3);
  H << -4, 1, 0,
        1, -3, 1,
        0, 1, -2;
  Eigen::VectorXd g(3);
  g << 1, 2, 3;
  Eigen::VectorXd d = g;
  // All eigenvalues are already negative, so taking absolute values changes nothing and d solves H
  // d = g, which the product below checks without an explicit inverse.
  make_negative_definite_and_solve(H, d);
  const Eigen::VectorXd Hd = H * d;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], Hd[i], 1e-13) << i;
}

TEST(MakeNegativeDefiniteAndSolve, EmptyProblemIsLeftEmpty) {
  Eigen::MatrixXd H(0, 0);
  Eigen::VectorXd g(0);
  make_negative_definite_and_solve(H, g);
  EXPECT_EQ(0, g.size());
}

}  // namespace
