/*
 * Exercises the bound transforms on plain doubles: from the unconstrained scale to the bounded
 * one, back again, and the log-Jacobian term that the constraining forms add to an accumulator
 * passed as last argument. Tables of cases are compared exactly where the arithmetic is fixed and
 * with a tolerance where rounding builds up. Failures are compared by their full message, obtained
 * by running the call inside a helper that catches the domain error.
 */
#include <velk/model/transform/inv_logit.hpp>
#include <velk/model/transform/lb_constrain.hpp>
#include <velk/model/transform/lb_free.hpp>
#include <velk/model/transform/lub_constrain.hpp>
#include <velk/model/transform/lub_free.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::lb_constrain;
using velk::math::lb_free;
using velk::math::lub_constrain;
using velk::math::lub_free;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Only domain_error is turned into text. An exception of another type passes through and fails the
// calling test.
std::string domain_error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::domain_error& e) {
    return e.what();
  }
  return "";
}

TEST(InvLogit, BranchesMatchTheLogisticFunction) {
  EXPECT_EQ(velk::math::log_epsilon, std::log(std::pow(2.0, -52)));
  struct row {
    const char* label;
    double x;
    double expected;
  };
  // About -36.04. At t itself the quotient e^x / (1 + e^x) is expected, below it e^x alone; at -40
  // the two agree anyway, since 1 + e^-40 rounds to 1.
  const double t = velk::math::log_epsilon;
  const std::vector<row> rows = {
      {"zero", 0.0, 0.5},
      {"large positive", 40.0, 1.0 / (std::exp(-40.0) + 1.0)},
      {"moderate negative", -3.0, std::exp(-3.0) / (1.0 + std::exp(-3.0))},
      {"at the cut-off takes the quotient", t,
       std::exp(t) / (1.0 + std::exp(t))},
      {"below the cut-off is e^x", -40.0, std::exp(-40.0)},
      {"far below does not lose e^x to 0/0", -700.0, std::exp(-700.0)},
      {"-inf", -inf, 0.0},
      {"+inf", inf, 1.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    // The comparison is exact, so rewriting a branch in an algebraically equal form that rounds
    // differently would fail here.
    EXPECT_EQ(velk::math::inv_logit(r.x), r.expected);
  }
  // NaN is unequal to itself, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(velk::math::inv_logit(nan)));
}

TEST(LubConstrain, ValuesAtTheEdgesOfTheLogistic) {
  // The logistic of 0 is 0.5, which gives the midpoints: 0 + 10 * 0.5 = 5 and -2 + 6 * 0.5 = 1.
  EXPECT_EQ(lub_constrain(0.0, 0, 10), 5.0);
  EXPECT_EQ(lub_constrain(0.0, -2, 4), 1.0);
  EXPECT_EQ(lub_constrain(-40.0, 0, 10), 10.0 * std::exp(-40.0));
  // 1 + e^-40 rounds to 1, so the result is the upper bound itself and not a value just below it.
  EXPECT_EQ(lub_constrain(40.0, 0, 10), 10.0);
}

TEST(LubConstrain, LogJacobianIsLogDPlusLogSPlusLog1MinusS) {
  for (double x : {-50.0, -5.0, -0.3, 0.0, 0.7, 3.0, 50.0}) {
    SCOPED_TRACE(x);
    // A start other than 0 shows that the term is added to lp and does not replace it.
    double lp = 1.5;
    const double y = lub_constrain(x, 2, 7, lp);
    // log s = -log1p(e^-x) and log(1 - s) = -x - log1p(e^-x) hold for
    // every x, also where 1 - s rounds to 0.
    const double log_s = -std::log1p(std::exp(-x));
    const double log_1ms = -x - std::log1p(std::exp(-x));
    // The width is 7 - 2 = 5. The tolerance grows with |x| because the term itself does: at x = 50
    // it is about log 5 - 50.
    EXPECT_NEAR(lp - 1.5, std::log(5.0) + log_s + log_1ms,
                1e-12 * (1 + std::fabs(x)));
    EXPECT_DOUBLE_EQ(y, 2 + 5 * std::exp(log_s));
    // The derivative dy/dx agrees with the exponential of the term.
    const double h = 1e-6;
    const double fd =
        (lub_constrain(x + h, 2, 7) - lub_constrain(x - h, 2, 7)) / (2 * h);
    // At -50 and 50 the transform is flat in double precision, so the difference quotient is 0 and
    // its logarithm -inf; only the moderate points can be compared.
    if (std::fabs(x) < 10) {
      EXPECT_NEAR(std::log(fd), lp - 1.5, 1e-6);
    }
  }
}

TEST(LubConstrain, BoundsNotInOrderFail) {
  EXPECT_EQ(domain_error_text([] { lub_constrain(0.0, 3, 3); }),
            "lub_constrain: lb is 3, but must be less than 3.000000");
  double lp = 0;
  EXPECT_EQ(domain_error_text([&] { lub_constrain(0.0, 5, 1, lp); }),
            "lub_constrain: lb is 5, but must be less than 1.000000");
  // The bounds are checked before the accumulator is touched, so a failed call leaves lp as it
  // was.
  EXPECT_EQ(lp, 0.0);
}

TEST(LbConstrain, ValueAndLogJacobian) {
  double lp = 0.25;
  EXPECT_EQ(lb_constrain(std::log(3.0), 2, lp), 2 + std::exp(std::log(3.0)));
  // The derivative of lb + e^x is e^x, whose logarithm is x, so lp grows by x itself.
  EXPECT_EQ(lp, 0.25 + std::log(3.0));
  EXPECT_EQ(lb_constrain(0.0, -1), 0.0);
}

TEST(Free, InvertsTheConstrainingTransforms) {
  for (double x : {-5.0, -1.25, 0.0, 0.5, 3.0, 15.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(lb_free(lb_constrain(x, 3), 3), x, 1e-12 * (1 + std::fabs(x)));
    EXPECT_NEAR(lb_free(lb_constrain(-4 * x, 0), 0), -4 * x, 1e-13);
    // This tolerance is wider because digits are lost near the upper bound: at x = 15 the value is
    // within about 3e-6 of 10, and inverting it magnifies the rounding of that small gap.
    EXPECT_NEAR(lub_free(lub_constrain(x, 0, 10), 0, 10), x,
                1e-9 * (1 + std::fabs(x)));
  }
}

TEST(Free, BoundsAreInclusive) {
  EXPECT_EQ(lb_free(2.0, 2), -inf);
  EXPECT_EQ(lub_free(0.0, 0, 10), -inf);
  EXPECT_EQ(lub_free(10.0, 0, 10), inf);
  // Equal bounds give 0 / 0 here and so NaN without an exception, whereas lub_constrain refuses
  // them.
  EXPECT_TRUE(std::isnan(lub_free(4.0, 4, 4)));
}

TEST(Free, OutOfRangeValuesFailWithTheirTexts) {
  struct row {
    const char* label;
    std::function<void()> op;
    std::string expected;
  };
  // The NaN rows require a check that fails when the value is not inside the range; a test for
  // being outside would let NaN through, since comparisons with it are false.
  const std::vector<row> rows = {
      {"lb_free below", [] { lb_free(-0.5, 0); },
       "lb_free: Lower bounded variable is -0.5, but must be greater than or "
       "equal to 0.000000"},
      {"lb_free NaN", [] { lb_free(nan, 0); },
       "lb_free: Lower bounded variable is nan, but must be greater than or "
       "equal to 0.000000"},
      {"lub_free above", [] { lub_free(10.5, 0, 10); },
       "lub_free: Bounded variable is 10.5, but must be in the interval [0, "
       "10]"},
      {"lub_free below", [] { lub_free(-1e-10, 0, 10); },
       "lub_free: Bounded variable is -1e-10, but must be in the interval [0, "
       "10]"},
      {"lub_free NaN", [] { lub_free(nan, -3, 3); },
       "lub_free: Bounded variable is nan, but must be in the interval [-3, "
       "3]"},
      {"lub_free with lb > ub has no order check", [] { lub_free(1.0, 5, 2); },
       "lub_free: Bounded variable is 1, but must be in the interval [5, 2]"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(domain_error_text(r.op), r.expected);
  }
}

}  // namespace
