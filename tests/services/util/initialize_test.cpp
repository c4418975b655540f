// Initial values: random draws from the chain's engine, user values chained
// in front, the attempt budget, every rejection reason and final failure
// text, exceptions that are not rejections, and the gradient timing.

#include <velk/services/util/initialize.hpp>

#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/json/json_data.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <models/korvex/new_model.hpp>

#include <model/toy_model.hpp>
#include <services/util/scripted_model.hpp>
#include <support/gaussian_model.hpp>
#include <support/level_logger.hpp>

#include <boost/random/uniform_real_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::services::util::initialize;
using velk::services::util::make_chain_rng;
using velk_test::flavour;
using velk_test::level_logger;
using velk_test::scripted_model;
using values = std::vector<double>;

// Records the rows sent to the init writer, so that a test can compare the point written with the
// point returned. The using declaration keeps the base's other call operators visible, which the
// single override would otherwise hide.
class row_writer : public velk::callbacks::writer {
 public:
  using velk::callbacks::writer::operator();
  std::vector<values> rows;
  void operator()(const values& row) override { rows.push_back(row); }
};

// The first `count` uniform draws in (-r, r) of the engine of (seed, chain).
values uniforms(unsigned seed, unsigned chain, double r, int count) {
  // The helper builds its own engine from the same seed and chain, so predicting the draws does
  // not advance the engine under test. The draws are taken one after another from one engine,
  // which makes the results comparable bit for bit.
  boost::random::mixmax rng = make_chain_rng(seed, chain);
  boost::random::uniform_real_distribution<double> unif(-r, r);
  values out;
  for (int k = 0; k < count; ++k) out.push_back(unif(rng));
  return out;
}

// The range is not checked: from + count must not exceed the size of v.
values slice(const values& v, std::size_t from, std::size_t count) {
  return values(v.begin() + from, v.begin() + from + count);
}

std::size_t count_of(const std::vector<std::string>& lines,
                     const std::string& line) {
  std::size_t n = 0;
  // The comparison yields 0 or 1, so n counts whole-line matches; a line that merely contains the
  // text does not count.
  for (const std::string& l : lines) n += l == line;
  return n;
}

// Shared by the two failures in which no radius is reported: nothing given with radius 0, and
// everything given. The leading space belongs to the message, so a logged line reads "error:"
// followed by two spaces.
const char* const advice_full =
    " Try specifying new initial values, using partially specialized "
    "initialization, reducing the range of constrained values, or "
    "reparameterizing the model.";

// The context takes names, then all values in one flat list, then one list of dimensions per name.
// An empty list of dimensions marks a as a scalar.
velk::io::array_var_context given(double a) {
  return velk::io::array_var_context({"a"}, {a}, {{}});
}

// The flat values are split in the order of the names: a takes the first, and b, with dimension 2,
// takes the next two.
velk::io::array_var_context given(double a, double b1, double b2) {
  return velk::io::array_var_context({"a", "b"}, {a, b1, b2}, {{}, {2}});
}

// The prediction from uniforms and the literal numbers guard different things. The helper uses the
// same engine and distribution as the code under test, so a change in either could move both sides
// together; the literals would stay put.
TEST(Initialize, DrawsEveryParameterUniformlyFromTheChainEngine) {
  velk_test::gaussian_model model(Eigen::VectorXd::Zero(3),
                                  Eigen::MatrixXd::Identity(3, 3));
  boost::random::mixmax rng = make_chain_rng(4711, 2);
  level_logger logger;
  row_writer writer;
  const values x = initialize<true>(model, velk::io::empty_var_context(), rng,
                                    2.0, false, logger, writer);
  EXPECT_EQ(x, uniforms(4711, 2, 2.0, 3));
  // Golden draws: a change in the order of draws fails here.
  ASSERT_EQ(x.size(), 3u);
  // The literals carry twelve decimals, so the tolerance of 1e-11 allows for their rounding and
  // little else.
  EXPECT_NEAR(x[0], 1.826132225410, 1e-11);
  EXPECT_NEAR(x[1], 0.008216795137, 1e-11);
  EXPECT_NEAR(x[2], -1.924347967774, 1e-11);
  // Success writes exactly one row, the same point that is returned.
  EXPECT_EQ(writer.rows, std::vector<values>{x});
  EXPECT_TRUE(logger.lines.empty());
}

// The zeros alone would not show that no random number was consumed. Comparing the next raw output
// with that of a fresh engine of the same seed and chain does, since a used engine would be
// further along its sequence.
TEST(Initialize, RadiusZeroStartsAtZeroWithoutTouchingTheEngine) {
  velk_test::gaussian_model model(Eigen::VectorXd::Ones(2),
                                  Eigen::MatrixXd::Identity(2, 2));
  boost::random::mixmax rng = make_chain_rng(9, 1);
  level_logger logger;
  row_writer writer;
  const values x = initialize<true>(model, velk::io::empty_var_context(), rng,
                                    0.0, false, logger, writer);
  EXPECT_EQ(x, values(2, 0.0));
  boost::random::mixmax fresh = make_chain_rng(9, 1);
  EXPECT_EQ(rng(), fresh());
}

// In the scripted model a is coordinate 0 and b is coordinates 1 and 2, so giving a alone leaves
// two coordinates to the random draws.
TEST(Initialize, GivenParametersKeepTheirValuesAndTheRestAreDrawn) {
  scripted_model model;
  boost::random::mixmax rng = make_chain_rng(123, 1);
  level_logger logger;
  row_writer writer;
  const values x =
      initialize<true>(model, given(0.7), rng, 2.0, false, logger, writer);
  // The random context draws the whole point, a included; the user's a
  // wins and b keeps the second and third draws.
  const values u = uniforms(123, 1, 2.0, 3);
  EXPECT_EQ(x, (values{0.7, u[1], u[2]}));
}

// Someone who supplies full initial values still gets a chain whose later random numbers start
// after the initialization draws. Skipping those draws as an optimization would shift everything
// the engine produces afterwards.
TEST(Initialize, FullyGivenValuesAreUsedUnchangedAndStillAdvanceTheEngine) {
  scripted_model model;
  boost::random::mixmax rng = make_chain_rng(55, 3);
  level_logger logger;
  row_writer writer;
  const values x = initialize<true>(model, given(0.25, -1.5, 3.0), rng, 2.0,
                                    false, logger, writer);
  EXPECT_EQ(x, (values{0.25, -1.5, 3.0}));
  // One attempt: three draws, then the engine is where a fourth would be.
  boost::random::mixmax fresh = make_chain_rng(55, 3);
  // These are raw engine calls, not uniform draws, so the test relies on a uniform draw consuming
  // exactly one engine output.
  for (int k = 0; k < 3; ++k) fresh();
  EXPECT_EQ(rng(), fresh());
}

// Checks the transform and the storage order together. The last four input values are theta[1,1] =
// 0, theta[2,1] = 2, theta[1,2] = 1 and theta[2,2] = -0.5, while the unconstrained point runs row
// by row, so the middle two swap places in the expected values.
TEST(Initialize, ConstrainedUserValuesAreUnconstrained) {
  toy_model_namespace::toy_model model({0.3, -0.2});
  // mu, sigma > 0, theta in (-1, 3) given column-major.
  velk::io::array_var_context init({"mu", "sigma", "theta"},
                                   {1.0, 2.5, 0.0, 2.0, 1.0, -0.5},
                                   {{1}, {1}, {2, 2}});
  boost::random::mixmax rng = make_chain_rng(1, 1);
  level_logger logger;
  row_writer writer;
  const values x =
      initialize<true>(model, init, rng, 2.0, false, logger, writer);
  // The inverse of the transform to (-1, 3): shift by the lower bound, divide by the width 4, take
  // the log odds. For v = 0, u is 0.25 and the result is log(1/3), about -1.0986; for v = 1, the
  // midpoint, it is 0.
  auto lub_free = [](double v) {
    const double u = (v + 1) / 4;
    return std::log(u / (1 - u));
  };
  // theta row by row: theta[1,1], theta[1,2], theta[2,1], theta[2,2].
  const values expected = {1.0,           std::log(2.5), lub_free(0.0),
                           lub_free(1.0), lub_free(2.0), lub_free(-0.5)};
  ASSERT_EQ(x.size(), expected.size());
  for (std::size_t k = 0; k < x.size(); ++k)
    EXPECT_NEAR(x[k], expected[k], 1e-14) << "coordinate " << k;
}

TEST(Initialize, ConstrainedModelStartsFromTheUnconstrainedDraws) {
  toy_model_namespace::toy_model model({0.3, -0.2, 0.1});
  boost::random::mixmax rng = make_chain_rng(2024, 1);
  level_logger logger;
  row_writer writer;
  const values x = initialize<true>(model, velk::io::empty_var_context(), rng,
                                    2.0, false, logger, writer);
  // Six coordinates: mu, sigma and four of theta. Equality is exact because the draws are already
  // on the unconstrained scale; a round trip through the constrained scale would cost the last
  // digits.
  EXPECT_EQ(x, uniforms(2024, 1, 2.0, 6));
}

TEST(Initialize, GivenConstrainedValueGoesThroughTheModelsTransform) {
  toy_model_namespace::toy_model model({0.3, -0.2, 0.1});
  // The value is on the constrained scale, where sigma must be positive.
  velk::io::array_var_context init({"sigma"}, {0.5}, {{1}});
  boost::random::mixmax rng = make_chain_rng(2024, 1);
  level_logger logger;
  row_writer writer;
  const values x =
      initialize<true>(model, init, rng, 2.0, false, logger, writer);
  // The drawn coordinates pass through constrain and unconstrain again.
  values expected = uniforms(2024, 1, 2.0, 6);
  // Coordinate 1 is sigma, so its draw is replaced by log(0.5), about -0.693. The engine still
  // makes that draw, and the later coordinates keep their places in the sequence.
  expected[1] = std::log(0.5);
  ASSERT_EQ(x.size(), expected.size());
  for (std::size_t k = 0; k < x.size(); ++k)
    EXPECT_NEAR(x[k], expected[k], 1e-12) << "coordinate " << k;
}

// The given sigma is the same on each attempt, so new draws for mu and theta cannot rescue it.
// Since some parameters are still drawn, the full budget of attempts is spent before the search
// gives up.
TEST(Initialize, ValueOutsideItsSupportIsRejectedOnEveryAttempt) {
  toy_model_namespace::toy_model model({0.3});
  velk::io::array_var_context init({"sigma"}, {-1.0}, {{1}});
  boost::random::mixmax rng = make_chain_rng(7, 1);
  level_logger logger;
  row_writer writer;
  try {
    initialize<true>(model, init, rng, 2.0, false, logger, writer);
    FAIL() << "initialized";
  } catch (const std::domain_error& e) {
    // The final exception carries this general text only; the reason for each rejection has to be
    // read from the log.
    EXPECT_EQ(std::string(e.what()), "Initialization failed.");
  }
  const std::vector<std::string> warns = logger.at("warn");
  // A rejection logs three warnings, and 100 attempts give 300. The first three stand for the
  // pattern.
  ASSERT_EQ(warns.size(), 300u);
  EXPECT_EQ(warns[0], "Rejecting initial value:");
  EXPECT_EQ(warns[1],
            "  Error evaluating the log probability at the initial value.");
  EXPECT_EQ(warns[2],
            "Exception: lb_free: Lower bounded variable is -1, but must be "
            "greater than or equal to 0.000000 (in 'toy.velk', line 5, column "
            "2 to column 32)");
  const std::vector<std::string> expected_tail = {
      "info: ",
      "error: Partial user-specified initialization failed. Initialization "
      "of non user specified parameters between (-2, 2) failed after 100 "
      "attempts. ",
      "error:  Try specifying full initial values, reducing the range of "
      "constrained values, or reparameterizing the model.",
  };
  ASSERT_GE(logger.lines.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(logger.lines.end() - 3, logger.lines.end()),
      expected_tail);
  // A failed search must not leave a row behind, because a reader of the init output would take it
  // for a valid starting point.
  EXPECT_TRUE(writer.rows.empty());
}

// One row of the failure table. The number of attempts follows from the other fields: 100 when
// something is left to draw with a nonzero radius, and 1 when a retry would meet the same point
// again.
struct failure_case {
  const char* label;
  double radius;
  int given;  // 0 nothing, 1 only a, 3 everything
  std::size_t attempts;
  std::vector<std::string> tail;  // the lines after the last rejection
};

// A model whose every evaluation fails its argument check: each case tries
// its budget of attempts and ends in the error text of what was given.
TEST(Initialize, FailureTextsFollowWhatTheUserGave) {
  // The choice of text depends on what was given before it depends on the radius. With a given and
  // radius 0 the partial text is still used, and it prints its numbers as they are: "(-0, 0)",
  // from negating zero, and "1 attempts".
  const std::vector<failure_case> cases = {
      {"nothing given, radius 2",
       2.0,
       0,
       100,
       {"info: ",
        "error: Initialization between (-2, 2) failed after 100 attempts. ",
        "error:  Try specifying initial values, reducing ranges of "
        "constrained values, or reparameterizing the model."}},
      {"nothing given, radius 1.5",
       1.5,
       0,
       100,
       {"info: ",
        "error: Initialization between (-1.5, 1.5) failed after 100 "
        "attempts. ",
        "error:  Try specifying initial values, reducing ranges of "
        "constrained values, or reparameterizing the model."}},
      {"nothing given, radius 0",
       0.0,
       0,
       1,
       {"info: ", "error: Initial values of 0 failed to initialize.",
        std::string("error: ") + advice_full}},
      {"a given, radius 0",
       0.0,
       1,
       1,
       {"info: ",
        "error: Partial user-specified initialization failed. "
        "Initialization of non user specified parameters between (-0, 0) "
        "failed after 1 attempts. ",
        "error:  Try specifying full initial values, reducing the range of "
        "constrained values, or reparameterizing the model."}},
      {"everything given, radius 2",
       2.0,
       3,
       1,
       {"info: ", "error: User-specified initialization failed.",
        std::string("error: ") + advice_full}},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.label);
    scripted_model model;
    // The hook throws while the density is evaluated with plain doubles, the stage at which a
    // std::domain_error rejects the attempt instead of ending the search.
    model.before_double = [](const values&) {
      throw std::domain_error("scripted: a is out of range");
    };
    const velk::io::array_var_context init =
        c.given == 0   ? velk::io::array_var_context({}, {}, {})
        : c.given == 1 ? given(0.5)
                       : given(0.5, 0.5, 0.5);
    boost::random::mixmax rng = make_chain_rng(3, 1);
    level_logger logger;
    row_writer writer;
    EXPECT_THROW(
        initialize<true>(model, init, rng, c.radius, false, logger, writer),
        std::domain_error);
    // The model records an evaluation even when its hook throws, so this counts the attempts
    // themselves, independently of the log.
    EXPECT_EQ(model.evaluations.size(), c.attempts);
    const std::vector<std::string> warns = logger.at("warn");
    EXPECT_EQ(warns.size(), 3 * c.attempts);
    EXPECT_EQ(count_of(warns, "scripted: a is out of range"), c.attempts);
    // Three warnings per attempt plus the three closing lines account for the whole log. With 100
    // attempts that is 303 lines, with one attempt it is 6.
    ASSERT_EQ(logger.lines.size(), 3 * c.attempts + 3);
    EXPECT_EQ(
        std::vector<std::string>(logger.lines.end() - 3, logger.lines.end()),
        c.tail);
    // The budget and radius lines are composed as streams.
    EXPECT_EQ(logger.from_stream[logger.lines.size() - 2],
              c.given == 1 || (c.given == 0 && c.radius != 0));
  }
}

// The log density is not finite for a > 0: attempts are rejected until a
// draw puts a at or below 0, and the accepted point is that attempt's draw.
TEST(Initialize, NonFiniteLogDensityIsRejectedUntilADrawIsFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> bad = {-inf, inf,
                                   std::numeric_limits<double>::quiet_NaN()};
  // 300 draws cover the full budget of 100 attempts at three coordinates each. Attempt k, counted
  // from 0, uses u[3k] to u[3k + 2], and its a is u[3k].
  const values u = uniforms(37, 4, 2.0, 300);
  std::size_t accepted = 0;
  while (u[3 * accepted] > 0) ++accepted;
  // This seed draws a > 0 in its first five attempts.
  ASSERT_EQ(accepted, 5u);
  // Positive infinity and NaN must be rejected just like negative infinity, and with the same
  // wording, although the text speaks of log(0).
  for (double value : bad) {
    SCOPED_TRACE(value);
    scripted_model model;
    model.lp = [value](const values& x, bool, bool) {
      return x[0] > 0 ? value : -0.5 * x[0] * x[0];
    };
    boost::random::mixmax rng = make_chain_rng(37, 4);
    level_logger logger;
    row_writer writer;
    const values x = initialize<true>(model, velk::io::empty_var_context(), rng,
                                      2.0, false, logger, writer);
    // With five rejections the accepted point is u[15] to u[17]: a rejected attempt uses up all
    // three of its draws, and the next one redraws the whole point.
    EXPECT_EQ(x, slice(u, 3 * accepted, 3));
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < accepted; ++k) {
      expected.push_back("warn: Rejecting initial value:");
      expected.push_back(
          "warn:   Log probability evaluates to log(0), i.e. negative "
          "infinity.");
      expected.push_back(
          "warn:   Velk can't start sampling from this initial value.");
    }
    // Comparing the complete log also shows that eventual success adds no closing lines or errors
    // after the warnings.
    EXPECT_EQ(logger.lines, expected);
  }
}

// The density itself is acceptable here, so the attempt gets past the value check and is rejected
// by the gradient check.
TEST(Initialize, GradientWithoutAFiniteSumIsRejected) {
  const double big = std::numeric_limits<double>::max();
  // The three cases reach a non-finite sum in different ways: the first overflows to infinity, in
  // the second NaN carries through the addition, and in the third the negative infinity remains.
  // The first would pass a check made entry by entry.
  const std::vector<values> gradients = {
      {big, big, 0.0},  // finite entries whose sum overflows
      {0.0, std::numeric_limits<double>::quiet_NaN(), 1.0},
      {-std::numeric_limits<double>::infinity(), 0.0, 0.0},
  };
  for (const values& g : gradients) {
    scripted_model model;
    model.grad = [g](const values&) { return g; };
    boost::random::mixmax rng = make_chain_rng(8, 1);
    level_logger logger;
    row_writer writer;
    EXPECT_THROW(initialize<true>(model, velk::io::empty_var_context(), rng,
                                  2.0, false, logger, writer),
                 std::domain_error);
    const std::vector<std::string> warns = logger.at("warn");
    ASSERT_EQ(warns.size(), 300u);
    EXPECT_EQ(warns[1],
              "  Gradient evaluated at the initial value is not finite.");
    // The rejection repeats on all 100 attempts because the scripted gradient ignores the point it
    // is given.
    EXPECT_EQ(
        count_of(warns, "  Velk can't start sampling from this initial value."),
        100u);
  }
}

// One row of the table. The script installs the hooks on a fresh model, lines is the complete
// expected log, and evaluations tells how far the attempt got: 0 when unconstraining failed, 1
// when the density failed, 2 when the gradient failed.
struct rethrow_case {
  const char* label;
  std::function<void(scripted_model&)> script;
  bool user_b;  // the user gives b with three values instead of two
  bool domain_error;
  std::string message;
  std::vector<std::string> lines;
  std::size_t evaluations;
};

// Exceptions that do not reject an attempt: any but std::domain_error while
// unconstraining or evaluating the density, and anything from the gradient.
// Each is logged, with the text the model printed first, and rethrown
// unchanged after a single attempt.
TEST(Initialize, ExceptionsThatAreNotRejectionsAreLoggedAndRethrown) {
  const std::string unrecoverable =
      "error: Unrecoverable error evaluating the log probability at the "
      "initial value.";
  // The two stages log differently. Failures while unconstraining or evaluating the density get
  // the fixed unrecoverable text, and their own message travels in the exception; a gradient
  // failure logs its own message as the error. In all three cases the model's printed text comes
  // first.
  const std::vector<rethrow_case> cases = {
      {"density throws std::runtime_error",
       [](scripted_model& m) {
         m.print_double = "lp says hi";
         m.before_double = [](const values&) {
           throw std::runtime_error("scripted: no such thing");
         };
       },
       false,
       false,
       "scripted: no such thing",
       {"info: lp says hi", unrecoverable},
       1},
      // The text printed while unconstraining is logged because it failed.
      {"misshapen user variable",
       [](scripted_model& m) { m.print_transform = "reading inits"; },
       true,
       false,
       "mismatch in dimension declared and found in context; processing "
       "stage=parameter initialization; variable name=b; position=0; dims "
       "declared=(2); dims found=(3)",
       {"info: reading inits", unrecoverable},
       0},
      // Only the value evaluation can reject; the gradient's domain error
      // ends the search.
      {"gradient throws std::domain_error",
       [](scripted_model& m) {
         m.print_var = "var text";
         m.before_var = [](const values&) {
           throw std::domain_error("scripted: gradient failed");
         };
       },
       false,
       true,
       "scripted: gradient failed",
       {"info: var text", "error: scripted: gradient failed"},
       2},
  };
  for (const rethrow_case& c : cases) {
    SCOPED_TRACE(c.label);
    scripted_model model;
    c.script(model);
    // The user's b has three values where the model declares two, which fails while the context is
    // being read, before any density evaluation.
    const velk::io::array_var_context init =
        c.user_b ? velk::io::array_var_context({"b"}, {1.0, 2.0, 3.0}, {{3}})
                 : velk::io::array_var_context({}, {}, {});
    boost::random::mixmax rng = make_chain_rng(8, 1);
    level_logger logger;
    row_writer writer;
    try {
      // Timing is requested here, yet the expected logs hold no timing lines: the announcement is
      // made after success alone.
      initialize<true>(model, init, rng, 2.0, true, logger, writer);
      ADD_FAILURE() << "initialized";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      // The message alone would not reveal an exception wrapped in another type.
      // std::runtime_error and std::domain_error are unrelated below std::exception, so the cast
      // tells them apart.
      EXPECT_EQ(dynamic_cast<const std::domain_error*>(&e) != nullptr,
                c.domain_error);
    }
    EXPECT_EQ(logger.lines, c.lines);
    EXPECT_EQ(model.evaluations.size(), c.evaluations);
  }
}

// The counterpart of the misshapen-variable case above, where the same text is logged because
// unconstraining failed. Had it been kept here, it would come before the other two lines, since
// unconstraining precedes both evaluations.
TEST(Initialize, TextPrintedWhileUnconstrainingIsDroppedOnSuccess) {
  scripted_model model;
  model.print_transform = "reading inits";
  model.print_double = "double text";
  model.print_var = "var text";
  boost::random::mixmax rng = make_chain_rng(8, 1);
  level_logger logger;
  row_writer writer;
  initialize<true>(model, given(0.5), rng, 2.0, false, logger, writer);
  const std::vector<std::string> expected = {"info: double text",
                                             "info: var text"};
  EXPECT_EQ(logger.lines, expected);
}

// An accepted attempt makes two evaluations, first the value and then the gradient. In the
// recorded flavours the middle flag follows the template argument of initialize, while the outer
// two are false for the value and true for the gradient.
TEST(Initialize, FlavoursFollowTheJacobianSwitch) {
  // Finite only without the Jacobian: the switch decides the outcome.
  const auto lp = [](const values& x, bool, bool jacobian) {
    return jacobian ? -std::numeric_limits<double>::infinity() : -x[0] * x[0];
  };
  {
    scripted_model model;
    model.lp = lp;
    boost::random::mixmax rng = make_chain_rng(8, 1);
    level_logger logger;
    row_writer writer;
    EXPECT_NO_THROW(initialize<false>(model, velk::io::empty_var_context(), rng,
                                      2.0, false, logger, writer));
    const std::vector<flavour> expected = {{false, false, false},
                                           {true, false, true}};
    EXPECT_EQ(model.evaluations, expected);
  }
  {
    scripted_model model;
    // This density is finite with or without the Jacobian, so the first attempt succeeds and
    // exactly two evaluations are recorded.
    model.lp = [](const values& x, bool, bool) { return -x[0] * x[0]; };
    boost::random::mixmax rng = make_chain_rng(8, 1);
    level_logger logger;
    row_writer writer;
    initialize<true>(model, velk::io::empty_var_context(), rng, 2.0, false,
                     logger, writer);
    const std::vector<flavour> expected = {{false, true, false},
                                           {true, true, true}};
    EXPECT_EQ(model.evaluations, expected);
  }
  {
    scripted_model model;
    // The same density that succeeded with initialize<false> is now negative infinity at every
    // point, so the whole budget is rejected.
    model.lp = lp;
    boost::random::mixmax rng = make_chain_rng(8, 1);
    level_logger logger;
    row_writer writer;
    EXPECT_THROW(initialize<true>(model, velk::io::empty_var_context(), rng,
                                  2.0, false, logger, writer),
                 std::domain_error);
  }
}

// With nothing to draw, an empty context already gives everything. The model is still evaluated
// twice, so a failing density would not go unnoticed.
TEST(Initialize, ModelWithoutParametersIsFullyGiven) {
  scripted_model model(false);
  boost::random::mixmax rng = make_chain_rng(8, 1);
  level_logger logger;
  row_writer writer;
  const values x = initialize<true>(model, velk::io::empty_var_context(), rng,
                                    2.0, false, logger, writer);
  EXPECT_TRUE(x.empty());
  // One empty row is expected, which differs from no row at all: the writer is called even when
  // there are no values.
  EXPECT_EQ(writer.rows, std::vector<values>{values()});
  EXPECT_EQ(model.evaluations.size(), 2u);
  EXPECT_TRUE(logger.lines.empty());
}

TEST(Initialize, GradientTimingIsAnnouncedAfterSuccess) {
  scripted_model model;
  boost::random::mixmax rng = make_chain_rng(8, 1);
  level_logger logger;
  row_writer writer;
  initialize<true>(model, velk::io::empty_var_context(), rng, 2.0, true, logger,
                   writer);
  ASSERT_EQ(logger.lines.size(), 6u);
  EXPECT_EQ(logger.lines[0], "info: ");
  // The match results point into the strings they were matched against, so the logger's lines must
  // stay unchanged until the captured numbers have been read.
  std::smatch took, would;
  const std::regex took_re("info: Gradient evaluation took (\\S+) seconds");
  ASSERT_TRUE(std::regex_match(logger.lines[1], took, took_re))
      << logger.lines[1];
  const std::regex would_re(
      "info: 1000 transitions using 10 leapfrog steps per transition would "
      "take (\\S+) seconds\\.");
  ASSERT_TRUE(std::regex_match(logger.lines[2], would, would_re))
      << logger.lines[2];
  // Whole microseconds; the estimate is 10000 times the measurement.
  const double seconds = std::stod(took[1]);
  EXPECT_GE(seconds, 0);
  // 1000 transitions of 10 leapfrog steps need 10000 gradients, so 0.000012 seconds becomes 0.12.
  // The tolerance is relative, to absorb rounding in the printed digits; a measurement of 0
  // requires an estimate of exactly 0.
  EXPECT_NEAR(std::stod(would[1]), 10000 * seconds, 1e-5 * 10000 * seconds);
  EXPECT_EQ(logger.lines[3], "info: Adjust your expectations accordingly!");
  EXPECT_EQ(logger.lines[4], "info: ");
  EXPECT_EQ(logger.lines[5], "info: ");
  // The two lines that contain numbers are composed as streams, the other four are plain strings.
  const std::vector<bool> streams = {false, true, true, false, false, false};
  EXPECT_EQ(logger.from_stream, streams);
}

TEST(Initialize, RadiusWithoutAUniformDistributionIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN needs its own case because it compares false with everything, so a test for a negative
  // radius would let it through.
  const std::vector<std::pair<double, std::string>> cases = {
      {-1.0, "Initial radius is -1, but must be finite and non-negative."},
      {nan, "Initial radius is nan, but must be finite and non-negative."},
      {inf, "Initial radius is inf, but must be finite and non-negative."},
  };
  for (const auto& c : cases) {
    scripted_model model;
    boost::random::mixmax rng = make_chain_rng(8, 1);
    level_logger logger;
    row_writer writer;
    try {
      // Even with every value given, which needs no draw to succeed.
      initialize<true>(model, given(0.1, 0.2, 0.3), rng, c.first, false, logger,
                       writer);
      ADD_FAILURE() << "accepted radius " << c.first;
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(e.what()), c.second);
    }
    // No evaluation and no log line: the radius is refused before the first attempt, and the
    // reason is carried by the exception alone.
    EXPECT_TRUE(model.evaluations.empty());
    EXPECT_TRUE(logger.lines.empty());
  }
}

// The compiled model with its small example data: a random start within
// radius 2 is accepted, in both flavours, and reproduces for a seed.
TEST(Initialize, CompiledModelStartsFromRandomValues) {
  // The macro must expand to a string literal, since it is joined with the path at compile time.
  std::ifstream file(KORVEX_SOURCE_DIR "/examples/small.data.json");
  ASSERT_TRUE(file.good());
  velk::json::json_data data(file);
  velk::model::model_base& model = new_model(data, 0, nullptr);
  level_logger logger;
  row_writer writer;
  // The engine is built anew on each call, so two calls with the same flag begin from the same
  // random state. Without that the comparison at the end of the loop could not hold.
  const auto start = [&](bool jacobian) {
    boost::random::mixmax rng = make_chain_rng(20240611, 1);
    const velk::io::empty_var_context none;
    // The Jacobian switch is a template argument, so a runtime flag has to choose between two
    // instantiations.
    return jacobian
               ? initialize<true>(model, none, rng, 2.0, false, logger, writer)
               : initialize<false>(model, none, rng, 2.0, false, logger,
                                   writer);
  };
  for (bool jacobian : {true, false}) {
    SCOPED_TRACE(jacobian);
    values x = start(jacobian);
    ASSERT_EQ(x.size(), model.num_params_r());
    // Stays empty: the model is evaluated without integer parameters. Both densities are checked
    // for each start, whichever flavour was used to find it.
    std::vector<int> ints;
    EXPECT_TRUE(std::isfinite(model.log_prob_jacobian(x, ints, nullptr)));
    EXPECT_TRUE(std::isfinite(model.log_prob(x, ints, nullptr)));
    EXPECT_EQ(start(jacobian), x);
  }
}

}  // namespace
