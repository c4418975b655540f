// The in-place adaptive step against the same step composed from the
// family arithmetic on copies: the values must agree exactly.

#include "check_table.hpp"

#include <velk/variational/adaptive_step.hpp>
#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

namespace {

using velk::variational::normal_fullrank;
using velk::variational::normal_meanfield;
using velk_test::raises;

// s_1 = g^2, s_t = 0.9 s + 0.1 g^2; q += (eta / sqrt(t)) g / (sqrt(s) + 1).
template <class Q>
void composed_step(Q& q, const Q& g, Q& s, double eta, int t) {
  // The first step adds g^2 with no decay, so s has to arrive at zero for s_1 = g^2 to hold.
  if (t == 1) {
    s += g.square();
  } else {
    Q decayed(s);
    decayed *= 0.9;
    Q fresh = g.square();
    fresh *= 0.1;
    decayed += fresh;
    s = decayed;
  }
  // Traced for the mean-field entry with g = -2.5 at t = 1 and eta = 0.7: s is 6.25, the
  // denominator 2.5 + 1 = 3.5, and the step 0.7 * -2.5 / 3.5 = -0.5.
  Q step(g);
  step *= eta / std::sqrt(static_cast<double>(t));
  Q denominator = s.sqrt();
  denominator += 1.0;
  step /= denominator;
  q += step;
}

normal_meanfield meanfield_gradient(double k) {
  Eigen::VectorXd mu(3), omega(3);
  mu << 0.3 * k, -2.5, 1e-3;
  omega << -1.5, 0.7 * k, 40;
  return normal_meanfield(mu, omega);
}

normal_fullrank fullrank_gradient(double k) {
  Eigen::VectorXd mu(3);
  mu << 0.3 * k, -2.5, 1e-3;
  Eigen::MatrixXd L(3, 3);
  // The comma initializer fills row by row, so the zeros land above the diagonal and L is lower
  // triangular.
  L << -1.5, 0, 0, 0.7 * k, 40, 0, 3, -0.25, k;
  return normal_fullrank(mu, L);
}

template <class Q, class Make>
void expect_same_steps(Make gradient, const Q& start) {
  Q fast(start), slow(start);
  // Each side keeps its own accumulator across the four steps, so a wrong s at one step also shows
  // in later ones.
  Q s_fast(static_cast<std::size_t>(start.dimension()));
  Q s_slow(s_fast);
  for (int t = 1; t <= 4; ++t) {
    // The gradient changes with t, so the decayed history matters; t = 1 takes the undecayed
    // branch and t = 2 to 4 the decayed one.
    const Q g = gradient(1.0 + t);
    velk::variational::internal::adaptive_step(fast, g, s_fast, 0.7, t);
    composed_step(slow, g, s_slow, 0.7, t);
    EXPECT_EQ(fast.mean(), slow.mean()) << t;
  }
  if constexpr (std::is_same<Q, normal_meanfield>::value) {
    EXPECT_EQ(fast.omega(), slow.omega());
  } else {
    EXPECT_EQ(fast.L_chol(), slow.L_chol());
    // Above the diagonal the gradient is 0, so the step is 0 / (0 + 1) and the entry must stay
    // exactly 0.
    EXPECT_EQ(fast.L_chol()(0, 1), 0.0);
  }
}

TEST(AdaptiveStep, MatchesTheComposedFamilyArithmetic) {
  Eigen::VectorXd point(3);
  point << 1, -1, 0.5;
  expect_same_steps(meanfield_gradient, normal_meanfield(point));
  expect_same_steps(fullrank_gradient, normal_fullrank(point));
}

TEST(AdaptiveStep, DimensionsMustAgree) {
  normal_meanfield q2(2), s2(2);
  normal_fullrank r2(2), g2(2), s1(1);
  // Both messages have q's dimension, 2, on the left. In the second row the gradient agrees with
  // q, so the accumulator's dimension, 1, is the one reported.
  velk_test::run_table({
      {"mean-field",
       [&] {
         velk::variational::internal::adaptive_step(q2, normal_meanfield(3),
                                                    s2, 1, 1);
       },
       raises::invalid_argument,
       "velk::variational::normal_meanfield::operator+=: Dimension of lhs (2) "
       "and Dimension of rhs (3) must match in size"},
      {"full-rank",
       [&] {
         velk::variational::internal::adaptive_step(r2, g2, s1, 1, 1);
       },
       raises::invalid_argument,
       "velk::variational::normal_fullrank::operator+=: Dimension of lhs (2) "
       "and Dimension of rhs (1) must match in size"},
  });
}

}  // namespace
