#include <velk/optimization/cubic_interp.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using velk::optimization::CubicInterp;

// q(t) = t^3 / 3 - t: q(0) = 0, q'(0) = -1, q(2) = 2/3, q'(2) = 3; a local
// minimum at 1 (q = -2/3) and a local maximum at -1 (q = 2/3).
TEST(CubicInterp, SmallestOfTheEndsAndTheInteriorStationaryPoints) {
  const struct {
    const char* name;
    double lo, hi, expected;
  } cases[] = {
      {"interior minimum", 0.0, 3.0, 1.0},
      {"minimum left of the interval: lower end", 1.5, 3.0, 1.5},
      {"end below the interior minimum", -3.0, 1.5, -3.0},
      {"upper end smaller", -1.5, 0.5, 0.5},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.expected, CubicInterp(-1.0, 2.0, 2.0 / 3.0, 3.0, c.lo, c.hi),
                1e-12)
        << c.name;
}

TEST(CubicInterp, EqualEndsGiveLo) {
  // q(t) = t^3 - t: q(-1) = q(0) = 0 exactly, and the only stationary point
  // inside, -1/sqrt(3), is a maximum.
  EXPECT_EQ(-1.0, CubicInterp(-1.0, 1.0, 0.0, 2.0, -1.0, 0.0));
}

TEST(CubicInterp, FitsACubicThroughAnyPair) {
  // q(t) = 2 t - 3 t^2 + t^3 / 2: q'(t) = 2 - 6 t + 1.5 t^2, zero at
  // t = 2 -+ 2 sqrt(6) / 3; the local minimum is the larger root.
  auto q = [](double t) { return 2 * t - 3 * t * t + 0.5 * t * t * t; };
  auto dq = [](double t) { return 2 - 6 * t + 1.5 * t * t; };
  const double t_min = 2 + 2 * std::sqrt(6.0) / 3;
  for (double x1 : {0.5, 1.0, 4.0, 7.0}) {
    EXPECT_NEAR(t_min, CubicInterp(2.0, x1, q(x1), dq(x1), 0.0, 5.0), 1e-9)
        << "x1 = " << x1;
  }
}

TEST(CubicInterp, ExactQuadraticHasNoFiniteStationaryPointAndGivesAnEnd) {
  // q(t) = t^2 - 2 t: the cubic coefficient is 0, both roots are non-finite
  // and are skipped; the smaller end wins.
  EXPECT_EQ(0.0, CubicInterp(-2.0, 2.0, 0.0, 2.0, 0.0, 3.0));
  EXPECT_EQ(1.5, CubicInterp(-2.0, 2.0, 0.0, 2.0, -1.0, 1.5));
}

TEST(CubicInterp, NoRealStationaryPointGivesAnEnd) {
  // q(t) = t + t^3: q' = 1 + 3 t^2 > 0 everywhere.
  EXPECT_EQ(-1.0, CubicInterp(1.0, 1.0, 2.0, 4.0, -1.0, 1.0));
}

}  // namespace
