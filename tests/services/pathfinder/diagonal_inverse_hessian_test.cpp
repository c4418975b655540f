// Pathfinder's diagonal inverse-Hessian update: on a quadratic with a
// diagonal Hessian it approaches the inverse of that diagonal, and it
// leaves alpha alone for a pair without positive curvature or with an
// unbounded condition.

#include <velk/services/pathfinder/diagonal_inverse_hessian.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velk::services::pathfinder::internal::update_diagonal_inverse_hessian;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Eigen::VectorXd vec(const std::vector<double>& v) {
  return Eigen::Map<const Eigen::VectorXd>(v.data(),
                                           static_cast<Eigen::Index>(v.size()));
}

// Steps s from a seeded normal, y = H s for f(x) = x' H x / 2 with H the
// diagonal h, from alpha = 1 as a path starts: after `pairs` updates every
// alpha_d is 1 / h_d to within `tolerance` (relative), and alpha stays
// positive on the way.
TEST(DiagonalInverseHessian, ApproachesTheInverseDiagonalOfAQuadratic) {
  struct row {
    std::vector<double> h;
    int pairs;
    double tolerance;
  };
  const row rows[] = {
      {{2.0}, 1, 1e-15},  // one dimension: s / y after a single pair
      {{1, 1, 1, 1}, 1, 1e-15},
      {{3, 7}, 50, 1e-12},
      {{1, 2, 3}, 100, 1e-12},
      {{0.25, 0.5, 1, 2, 4}, 200, 1e-9},
      {{0.1, 1, 10}, 200, 1e-6},
  };
  for (const row& r : rows) {
    std::stringstream name;
    for (double d : r.h) name << d << " ";
    SCOPED_TRACE("H = diag(" + name.str() + ")");
    const Eigen::VectorXd h = vec(r.h);
    boost::random::mixmax rng(0, 1, 7, 0);
    boost::random::normal_distribution<double> normal;
    Eigen::VectorXd alpha = Eigen::VectorXd::Ones(h.size());
    Eigen::VectorXd s(h.size());
    for (int k = 0; k < r.pairs; ++k) {
      for (Eigen::Index d = 0; d < s.size(); ++d) s[d] = normal(rng);
      const Eigen::VectorXd y = h.cwiseProduct(s);
      ASSERT_TRUE(update_diagonal_inverse_hessian(alpha, s, y)) << "pair " << k;
      ASSERT_GT(alpha.minCoeff(), 0) << "pair " << k;
    }
    EXPECT_LT((alpha.cwiseProduct(h).array() - 1).abs().maxCoeff(),
              r.tolerance)
        << "alpha = " << alpha.transpose();
  }
}

// 1 / diag(H) is the update's fixed point, whatever the step.
TEST(DiagonalInverseHessian, InverseDiagonalIsKeptByAnyStep) {
  const Eigen::VectorXd h = vec({0.01, 0.5, 4, 100});
  const Eigen::VectorXd exact = h.cwiseInverse();
  const std::vector<std::vector<double>> steps
      = {{1, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}, {-3, 0.2, 1e-3, 5}};
  for (const std::vector<double>& step : steps) {
    Eigen::VectorXd alpha = exact;
    const Eigen::VectorXd s = vec(step);
    ASSERT_TRUE(update_diagonal_inverse_hessian(alpha, s, h.cwiseProduct(s)));
    EXPECT_LT((alpha.cwiseProduct(h).array() - 1).abs().maxCoeff(), 1e-14)
        << "s = " << s.transpose();
  }
}

// Which pairs update alpha = (0.5, 2): s'y must be positive and y'y / s'y
// at most 1e12; there is no lower bound on the ratio. An applied update
// gives the values worked by hand from a = sum alpha_i y_i^2,
// b = sum s_i^2 / alpha_i and c = a / b (for s = (1, 2), y = (3, 1):
// s'y = 5, a = 6.5, b = 4, so alpha = (5 / 15.5, 5 / 2.625)); a skipped
// pair leaves alpha exactly as it was.
TEST(DiagonalInverseHessian, UpdatesOnlyForPositiveCurvatureAndBoundedRatio) {
  const double above_bound = std::nextafter(1e12, inf);
  const std::vector<double> unchanged = {0.5, 2};
  struct row {
    const char* name;
    std::vector<double> s, y;
    bool applied;
    std::vector<double> alpha;
  };
  const row rows[] = {
      {"positive curvature", {1, 2}, {3, 1}, true, {5 / 15.5, 5 / 2.625}},
      {"s'y = 0", {1, 0}, {0, 1}, false, unchanged},
      {"s'y < 0", {1, 1}, {-1, -2}, false, unchanged},
      {"s = 0", {0, 0}, {1, 1}, false, unchanged},
      {"y'y / s'y = 1e12 exactly", {1, 0}, {1e12, 0}, true, {1e-12, 4e-12}},
      {"y'y / s'y just above 1e12", {1, 0}, {above_bound, 0}, false,
       unchanged},
      {"y'y / s'y = 1e13", {1, 1}, {1e13, 0}, false, unchanged},
      {"y'y / s'y = 1e-12", {1e6, 0}, {1e-6, 0}, true, {1e12, 4e12}},
      {"NaN in y", {1, 1}, {nan, 1}, false, unchanged},
      {"infinite y", {1, 1}, {inf, 1}, false, unchanged},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    Eigen::VectorXd alpha = vec(unchanged);
    EXPECT_EQ(update_diagonal_inverse_hessian(alpha, vec(r.s), vec(r.y)),
              r.applied);
    const Eigen::VectorXd expected = vec(r.alpha);
    if (r.applied) {
      for (Eigen::Index i = 0; i < 2; ++i)
        EXPECT_NEAR(alpha[i], expected[i], 1e-14 * expected[i]) << i;
    } else {
      EXPECT_EQ(alpha, expected);
    }
  }
}

}  // namespace
