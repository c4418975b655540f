#include <velk/optimization/wolf_ls_zoom.hpp>
#include <velk/optimization/wolfe_line_search.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using velk::optimization::WolfeLineSearch;
using velk::optimization::WolfLSZoom;
using Vec = Eigen::VectorXd;

// phi along x_start = 0, p = 1 in one dimension, so each evaluated point is
// the trial step itself. The calls listed in fail_calls (1-based) return 1,
// and so does every call at a step inside the open interval fail_between.
// A search still evaluating after 100000 calls is stopped with an
// exception rather than left to hang the test.
struct scripted_objective {
  std::function<double(double)> phi;
  std::function<double(double)> dphi;
  std::vector<int> fail_calls;
  std::vector<double> trials;
  std::pair<double, double> fail_between{0, 0};

  int operator()(const Vec& x, double& f, Vec& g) {
    if (trials.size() == 100000)
      throw std::runtime_error("still evaluating after 100000 calls");
    trials.push_back(x[0]);
    const int call = static_cast<int>(trials.size());
    if (std::count(fail_calls.begin(), fail_calls.end(), call)) return 1;
    if (x[0] > fail_between.first && x[0] < fail_between.second)
      return 1;
    f = phi(x[0]);
    g.resize(1);
    g[0] = dphi(x[0]);
    return 0;
  }
};

scripted_objective quadratic(double minimum, double scale = 1) {
  return {[=](double a) { return (a - minimum) * (a - minimum) / scale; },
          [=](double a) { return 2 * (a - minimum) / scale; },
          {},
          {}};
}

struct search_result {
  int code;
  double alpha;
  Vec x;
  double f;
  Vec g;
};

// The search from 0 along +1 with the default settings.
search_result search(scripted_objective& objective, double alpha0,
                     double max_ls_iterations = 20,
                     double max_ls_restarts = 10) {
  search_result r{0, alpha0, Vec(), 0, Vec()};
  const Vec x0 = Vec::Zero(1);
  const Vec p = Vec::Ones(1);
  const Vec g0 = Vec::Constant(1, objective.dphi(0.0));
  r.code = WolfeLineSearch(objective, r.alpha, r.x, r.f, r.g, p, x0,
                           objective.phi(0.0), g0, 1e-4, 0.9, 1e-12,
                           max_ls_iterations, max_ls_restarts);
  return r;
}

void expect_trials(const std::vector<double>& expected,
                   const std::vector<double>& actual, double tol = 0) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(expected[i], actual[i], tol * std::fabs(expected[i]))
        << "trial " << i + 1;
}

TEST(WolfeLineSearch, QuadraticAcceptsAFullFirstTrialInTwoDimensions) {
  // f(x) = x' A x / 2 - b' x with the Newton direction: the full step lands
  // on the minimum, where both conditions hold at once.
  Eigen::Matrix2d A;
  A << 3, 1, 1, 2;
  const Eigen::Vector2d b(1, -1);
  int calls = 0;
  auto f = [&](const Vec& x, double& value, Vec& g) {
    ++calls;
    value = 0.5 * x.dot(A * x) - b.dot(x);
    g = A * x - b;
    return 0;
  };
  const Vec x0 = Eigen::Vector2d(2, 1);
  const double f0 = 0.5 * x0.dot(A * x0) - b.dot(x0);
  const Vec g0 = A * x0 - b;
  const Vec p = -A.ldlt().solve(g0);
  double alpha = 1;
  Vec x, g;
  double value;
  EXPECT_EQ(0, WolfeLineSearch(f, alpha, x, value, g, p, x0, f0, g0, 1e-4, 0.9,
                               1e-12, 20.0, 10.0));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(1.0, alpha);
  const Vec minimum = A.ldlt().solve(b);
  EXPECT_NEAR(minimum[0], x[0], 1e-14);
  EXPECT_NEAR(minimum[1], x[1], 1e-14);
  EXPECT_NEAR(g.norm(), 0.0, 1e-14);
}

// Known cases of phi(a) = (a - m)^2 / s, phi'(0) = -2 m / s, each with its
// trial steps.
TEST(WolfeLineSearch, TrialStepsOnQuadratics) {
  const struct {
    const char* name;
    double minimum, scale, alpha0;
    std::vector<double> trials;
    double accepted;
  } cases[] = {
      // phi(1) = 0 and phi'(1) = 0.
      {"first trial accepted", 1, 1, 1, {1}, 1},
      // |phi'(0.5)| = 1 <= 0.9 * 2.
      {"short first trial accepted", 1, 1, 0.5, {0.5}, 0.5},
      // phi(10) = 81 > phi(0): zoom between min_alpha and 10, whose cubic
      // step is the quadratic's minimum.
      {"too little decrease: zoom from the start", 1, 1, 10, {10, 1}, 1},
      // phi(1.95) passes the decrease test, phi'(1.95) = 1.9 > 1.8: zoom
      // between 1.95 (lo) and the start.
      {"positive slope: zoom back", 1, 1, 1.95, {1.95, 1}, 1},
      // phi'(a) = (a - 1000) / 500: the slope is -1.998, -1.98, then -1.8,
      // which passes |phi'| <= 0.9 * 2.
      {"expansion by ten", 1000, 1000, 1, {1, 10, 100}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_objective objective = quadratic(c.minimum, c.scale);
    const search_result r = search(objective, c.alpha0);
    EXPECT_EQ(0, r.code);
    expect_trials(c.trials, objective.trials, 1e-12);
    EXPECT_NEAR(c.accepted, r.alpha, 1e-12 * c.accepted);
    // The outputs hold the accepted point.
    EXPECT_EQ(r.alpha, r.x[0]);
    EXPECT_EQ(objective.phi(r.alpha), r.f);
    EXPECT_EQ(objective.dphi(r.alpha), r.g[0]);
  }
}

// phi'(0) = -1; phi(1) = -0.95 with phi'(1) = -0.95 passes the decrease
// test but not the curvature test (0.95 > 0.9), so the trial expands to 10,
// where phi'(10) = -0.95 again. Between 2 and 4 phi is -0.7 with slope 0.5:
// a sufficient decrease, yet above phi(1). Everywhere else phi is -2 with
// slope 0, which is accepted.
scripted_objective rise_after_expansion(double phi_10) {
  return {[=](double a) {
            if (a == 0) return 0.0;
            if (a == 1) return -0.95;
            if (a == 10) return phi_10;
            return a > 2 && a < 4 ? -0.7 : -2.0;
          },
          [](double a) {
            if (a == 0) return -1.0;
            if (a == 1 || a == 10) return -0.95;
            return a > 2 && a < 4 ? 0.5 : 0.0;
          },
          {},
          {}};
}

// A trial that lies above (or level with) the previous one after an
// expansion ends the bracketing: the zoom runs with the previous trial 1 as
// the lo end and 10 as the hi end. Its first cubic step lands in (2, 4),
// above the lo end's value, so it must become the hi end; the next cubic
// step, between 1 and it, is accepted. Expanding on, or taking 10 as the lo
// end, or accepting the first zoom trial gives other trials.
TEST(WolfeLineSearch, RiseOverThePreviousTrialZoomsBetweenThem) {
  const struct {
    const char* name;
    double phi_10;
    std::vector<double> trials;
  } cases[] = {
      // Cubic steps through (1, -0.95, -0.95) and (10, -0.5, -0.95), then
      // through (1, -0.95, -0.95) and (2.7751..., -0.7, 0.5).
      {"rise", -0.5, {1, 10, 2.7751146813122585, 1.5746891091304518}},
      {"level", -0.95, {1, 10, 2.901923788646683, 1.6264465681115483}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_objective objective = rise_after_expansion(c.phi_10);
    const search_result r = search(objective, 1);
    EXPECT_EQ(0, r.code);
    expect_trials(c.trials, objective.trials, 1e-12);
    EXPECT_EQ(objective.trials.back(), r.alpha);
    EXPECT_EQ(-2.0, r.f);
  }
}

// With phi'(0) = 0 the decrease test asks only phi(a) <= phi(0): a flat
// objective passes both conditions at the first trial. The test against
// the previous value applies only after an expansion, else the start
// itself would count as a trial to rise over.
TEST(WolfeLineSearch, StationaryStartAcceptsTheFirstTrial) {
  scripted_objective objective{
      [](double) { return 3.0; }, [](double) { return 0.0; }, {}, {}};
  const search_result r = search(objective, 1e-3);
  EXPECT_EQ(0, r.code);
  expect_trials({1e-3}, objective.trials);
  EXPECT_EQ(1e-3, r.alpha);
}

TEST(WolfeLineSearch, UnboundedDescentEndsAfterTwentyExpansions) {
  scripted_objective objective{
      [](double a) { return -a; }, [](double) { return -1.0; }, {}, {}};
  const search_result r = search(objective, 1e-3);
  EXPECT_EQ(1, r.code);
  std::vector<double> expected;
  for (int k = 0; k < 20; ++k) expected.push_back(1e-3 * std::pow(10.0, k));
  expect_trials(expected, objective.trials, 1e-12);
  EXPECT_EQ(1e-3, r.alpha);  // the incoming value after a bracketing failure
}

TEST(WolfeLineSearch, NoIterationsAllowedEvaluatesNothing) {
  for (double max_its : {0.0, -1.0}) {
    scripted_objective objective = quadratic(1);
    const search_result r = search(objective, 1, max_its);
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(objective.trials.empty());
    EXPECT_EQ(1.0, r.alpha);
  }
}

TEST(WolfeLineSearch, FailedEvaluationsMoveToTheMidpointOfThePreviousStep) {
  {
    SCOPED_TRACE("before any expansion the previous step is min_alpha");
    scripted_objective objective = quadratic(1);
    objective.fail_calls = {1, 2};
    const search_result r = search(objective, 1);
    EXPECT_EQ(0, r.code);
    const double t2 = 0.5 * (1e-12 + 1);
    const double t3 = 0.5 * (1e-12 + t2);
    expect_trials({1, t2, t3}, objective.trials);
    EXPECT_EQ(t3, r.alpha);
  }
  {
    SCOPED_TRACE("after an expansion, the step expanded from");
    scripted_objective objective = quadratic(1000, 1000);
    objective.fail_calls = {2};
    const search_result r = search(objective, 1);
    EXPECT_EQ(0, r.code);
    // 10 fails, 5.5 has slope -1.989 and expands to 55, then 550 has slope
    // -0.9 and is accepted.
    expect_trials({1, 10, 5.5, 55, 550}, objective.trials, 1e-15);
    EXPECT_NEAR(550, r.alpha, 1e-12);
  }
}

TEST(WolfeLineSearch, EleventhFailureInARowEndsTheSearch) {
  scripted_objective objective = quadratic(1);
  for (int k = 1; k <= 11; ++k) objective.fail_calls.push_back(k);
  search_result r = search(objective, 1);
  EXPECT_EQ(1, r.code);
  EXPECT_EQ(11u, objective.trials.size());
  EXPECT_EQ(1.0, r.alpha);

  // Ten failures are tolerated.
  scripted_objective tolerated = quadratic(1);
  for (int k = 1; k <= 10; ++k) tolerated.fail_calls.push_back(k);
  r = search(tolerated, 1);
  EXPECT_EQ(0, r.code);
  ASSERT_GE(tolerated.trials.size(), 11u);
  EXPECT_NEAR(1.0 / 1024, tolerated.trials[10], 1e-11);

  // The count starts again after an expansion: 10 failures, an expansion,
  // then 10 more.
  scripted_objective reset = quadratic(1000, 1000);
  for (int k = 1; k <= 10; ++k) reset.fail_calls.push_back(k);
  for (int k = 12; k <= 21; ++k) reset.fail_calls.push_back(k);
  r = search(reset, 1);
  EXPECT_EQ(0, r.code);
}

// Accepted steps satisfy both strong Wolfe conditions, whatever the first
// trial.
TEST(WolfeLineSearch, AcceptedStepsSatisfyTheStrongWolfeConditions) {
  const struct {
    const char* name;
    std::function<double(double)> phi, dphi;
  } functions[] = {
      {"quartic", [](double a) { return std::pow(a - 2, 4) - 3 * a; },
       [](double a) { return 4 * std::pow(a - 2, 3) - 3; }},
      {"exponential valley",
       [](double a) { return std::exp(a - 3) + std::exp(3 - 2 * a); },
       [](double a) { return std::exp(a - 3) - 2 * std::exp(3 - 2 * a); }},
      {"Rosenbrock slice",
       [](double a) {
         const double x = -1.2 + a, y = 1 + 0.3 * a;
         return 100 * std::pow(y - x * x, 2) + std::pow(1 - x, 2);
       },
       [](double a) {
         const double x = -1.2 + a, y = 1 + 0.3 * a;
         return 200 * (y - x * x) * (0.3 - 2 * x) - 2 * (1 - x);
       }},
  };
  for (const auto& fn : functions) {
    for (double alpha0 : {1e-3, 0.1, 1.0, 5.0, 40.0}) {
      SCOPED_TRACE(std::string(fn.name) + ", first trial " +
                   std::to_string(alpha0));
      scripted_objective objective{fn.phi, fn.dphi, {}, {}};
      const search_result r = search(objective, alpha0);
      ASSERT_EQ(0, r.code);
      const double f0 = fn.phi(0), d0 = fn.dphi(0);
      EXPECT_LE(r.f, f0 + 1e-4 * r.alpha * d0);
      EXPECT_LE(std::fabs(r.g[0]), -0.9 * d0);
      EXPECT_EQ(r.alpha, objective.trials.back());
    }
  }
}

// The zoom phase on its own, with its bracket given.
struct zoom_result {
  int code;
  double alpha;
  double f;
};

zoom_result zoom(scripted_objective& objective, double alpha_lo,
                 double alpha_hi, double min_width = 1e-16,
                 double alpha_in = -1, double c2 = 0.9) {
  const Vec x0 = Vec::Zero(1);
  const Vec p = Vec::Ones(1);
  const double f0 = objective.phi(0), d0 = objective.dphi(0);
  zoom_result r{0, alpha_in, 0};
  Vec x, g;
  r.code = WolfLSZoom(
      r.alpha, x, r.f, g, objective, x0, f0, 1e-4 * d0, c2 * d0, p, alpha_lo,
      objective.phi(alpha_lo), objective.dphi(alpha_lo), alpha_hi,
      objective.phi(alpha_hi), objective.dphi(alpha_hi), min_width);
  return r;
}

TEST(WolfLSZoom, FailedTrialMovesHalfwayTowardsTheLowerEnd) {
  // lo = 1.9 (phi = 0.81) is the larger step; the lower end is hi = 0. The
  // cubic step 1 fails and moves to 0.5, not towards lo.
  scripted_objective objective = quadratic(1);
  objective.fail_calls = {1};
  const zoom_result r = zoom(objective, 1.9, 0.0);
  EXPECT_EQ(0, r.code);
  expect_trials({1, 0.5}, objective.trials, 1e-12);
  EXPECT_NEAR(0.5, r.alpha, 1e-12);
}

TEST(WolfLSZoom, EveryTrialFailingEndsAtTheLowerEnd) {
  scripted_objective objective = quadratic(1);
  for (int k = 1; k <= 200; ++k) objective.fail_calls.push_back(k);
  const zoom_result r = zoom(objective, 1.9, 0.0);
  EXPECT_EQ(1, r.code);
  // Halving the distance to 0 from 1 until it is below 1e-16.
  EXPECT_LT(r.alpha, 1e-16);
  EXPECT_EQ(objective.trials.back(), 2 * r.alpha);
}

// A trial with sufficient decrease that lies above the lo end's value
// becomes the hi end, whatever its slope: here its slope 0.5 would pass the
// curvature test.
TEST(WolfLSZoom, TrialAboveTheLoEndBecomesTheHiEnd) {
  scripted_objective objective = rise_after_expansion(-0.5);
  const zoom_result r = zoom(objective, 1.0, 10.0);
  EXPECT_EQ(0, r.code);
  expect_trials({2.7751146813122585, 1.5746891091304518}, objective.trials,
                1e-12);
  EXPECT_EQ(objective.trials.back(), r.alpha);
}

TEST(WolfLSZoom, BracketNarrowerThanTheMinimumEvaluatesNothing) {
  scripted_objective objective = quadratic(1);
  const zoom_result r = zoom(objective, 0.5, 0.5 + 1e-17, 1e-16, 7.0);
  EXPECT_EQ(1, r.code);
  EXPECT_TRUE(objective.trials.empty());
  EXPECT_EQ(7.0, r.alpha);
}

TEST(WolfLSZoom, UnusableCubicStepsAreReplacedByTheMidpoint) {
  {
    // lo = (0, 0, -1), hi = (1, -1, -2): u1 = 0, u1^2 - (-1)(-2) < 0, so the
    // cubic has no real stationary point.
    scripted_objective objective{
        [](double a) { return a == 1 ? -1.0 : (a == 0 ? 0.0 : -0.5); },
        [](double a) { return a == 1 ? -2.0 : (a == 0 ? -1.0 : 0.0); },
        {},
        {}};
    const zoom_result r = zoom(objective, 0.0, 1.0);
    EXPECT_EQ(0, r.code);
    expect_trials({0.5}, objective.trials);
  }
  {
    // phi(a) = (a - 0.001)^2: the cubic step 0.001 lies within 1% of the
    // width from lo = 0.
    scripted_objective objective = quadratic(0.001);
    zoom(objective, 0.0, 1.0);
    ASSERT_FALSE(objective.trials.empty());
    EXPECT_EQ(0.5, objective.trials[0]);
  }
}

TEST(WolfLSZoom, EveryFifthPassTakesTheMidpoint) {
  // phi(a) = sqrt(1 + 100 (a - 0.3)^2) on [0, 1] with c2 = 1e-4: the cubic
  // steps home in on 0.3 from both sides without meeting the curvature
  // test. On pass 5 the cubic step would be 0.300001201; the midpoint of
  // the bracket [t4, t3] is taken instead, and pass 6 is accepted.
  scripted_objective objective{
      [](double a) { return std::sqrt(1 + 100 * (a - 0.3) * (a - 0.3)); },
      [](double a) {
        return 100 * (a - 0.3) / std::sqrt(1 + 100 * (a - 0.3) * (a - 0.3));
      },
      {},
      {}};
  const zoom_result r = zoom(objective, 0.0, 1.0, 1e-16, -1, 1e-4);
  EXPECT_EQ(0, r.code);
  const std::vector<double>& t = objective.trials;
  ASSERT_EQ(6u, t.size());
  expect_trials({0.265757358, 0.325314854, 0.300175786, 0.282966572},
                {t[0], t[1], t[2], t[3]}, 1e-8);
  EXPECT_EQ(0.5 * (t[3] + t[2]), t[4]);
  EXPECT_NEAR(0.300000302, t[5], 1e-9);
  EXPECT_EQ(t[5], r.alpha);
}

// Halving a failed trial towards a lower end of 1 + 2^-52 comes down to
// its neighbour 1 + 2^-51, 2^-52 from the lower end (more than 1e-16), and
// their midpoint rounds back to 1 + 2^-51. Every step above the lower end
// fails; the zoom must end, as a failure, where the trial halves to itself.
TEST(WolfLSZoom, FailedTrialThatHalvesToItselfEndsTheZoom) {
  const double lower = std::nextafter(1.0, 2.0);
  const double stuck = std::nextafter(lower, 2.0);
  scripted_objective objective = quadratic(1.2);
  objective.fail_between = {lower, std::numeric_limits<double>::infinity()};
  const zoom_result r = zoom(objective, lower, 2.0);
  EXPECT_EQ(1, r.code);
  EXPECT_EQ(stuck, r.alpha);
  const std::vector<double>& t = objective.trials;
  // The first trial, then one halving per bit between it and the end.
  ASSERT_LE(t.size(), 60u);
  EXPECT_EQ(stuck, t.back());
  for (std::size_t i = 1; i < t.size(); ++i)
    EXPECT_LT(t[i], t[i - 1]) << "trial " << i + 1;
}

// The same through the whole search: the first trial 1 + 2^-52 has
// sufficient decrease and a steep slope, so the search expands to ten times
// it, where the objective has risen; every step between the two fails.
TEST(WolfeLineSearch, ZoomWhoseFailedTrialHalvesToItselfFails) {
  const double first = std::nextafter(1.0, 2.0);
  scripted_objective objective{
      [](double a) { return a < 5 ? -a : 10.0; },
      [](double a) { return a < 5 ? -1.0 : 0.0; },
      {},
      {},
      {first, 10 * first}};
  const search_result r = search(objective, first);
  EXPECT_EQ(1, r.code);
  const std::vector<double>& t = objective.trials;
  ASSERT_GE(t.size(), 3u);
  ASSERT_LE(t.size(), 60u);
  EXPECT_EQ(first, t[0]);
  EXPECT_EQ(10 * first, t[1]);
  EXPECT_EQ(std::nextafter(first, 2.0), t.back());
  EXPECT_EQ(t.back(), r.alpha);
}

// Bracket ends that are neighbouring doubles, 2^-52 apart (more than
// 1e-16), around a kink at the lo end: every trial, cubic or midpoint,
// rounds onto the hi end, which stays the hi end, so no pass changes the
// bracket. Five such passes in a row, a whole cycle, end the zoom.
TEST(WolfLSZoom, PassesThatLeaveTheBracketAsItWasEndTheZoom) {
  const double hi = 1.0;
  const double lo = std::nextafter(1.0, 2.0);
  scripted_objective objective{
      [=](double a) { return std::fabs(a - lo); },
      [=](double a) { return a > lo ? 1.0 : -1.0; },
      {},
      {}};
  const zoom_result r = zoom(objective, lo, hi);
  EXPECT_EQ(1, r.code);
  EXPECT_EQ(std::vector<double>(5, hi), objective.trials);
  EXPECT_EQ(hi, r.alpha);
}

}  // namespace
