/*
 * Checks the report that compares a model's autodiff gradient with finite differences. Each test
 * runs test_gradients on a small model with recording callbacks, then inspects the returned number
 * of failed parameters, the lines sent to writer and logger, and the number of interrupt calls.
 * The cases cover exact layout, the tolerance limit, NaN, text printed by the model, an empty
 * parameter vector and a throwing model.
 */
#include "function_model.hpp"
#include "recording_callbacks.hpp"
#include "toy_model.hpp"

#include <velk/math/rev.hpp>
#include <velk/model/test_gradients.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::model::test_gradients;
using velk_test::counting_interrupt;
using velk_test::density;
using velk_test::function_model;
using velk_test::recording_logger;
using velk_test::recording_writer;

// One column of width 10 and four of width 16, 74 characters in total; the parameter rows keep the
// same widths.
const std::string header =
    " param idx           value           model     finite diff           "
    "error";

TEST(TestGradients, ReportLinesAreExact) {
  // -0.5 x^2 with a step of 0.5: the central differences are exact.
  const function_model model(2, density::quadratic);
  // The interrupt is called once per parameter, so the count must match the length of the
  // parameter vector.
  counting_interrupt interrupt;
  recording_logger logger;
  recording_writer writer;
  // The value is -0.5 * (1 + 4) = -2.5. For the first parameter the difference is (f(1.5) -
  // f(0.5)) / (2 * 0.5) = (-1.125 + 0.125) / 1 = -1, equal to the gradient -x.
  const int failed = test_gradients<true, true>(
      model, {1.0, -2.0}, {}, 0.5, 1e-6, interrupt, logger, writer);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(interrupt.calls, 2);
  ASSERT_EQ(header.size(), 74u);
  const std::vector<std::string> expected = {
      "<blank>",
      " Log probability=-2.5",
      "<blank>",
      header,
      "         0               1              -1              -1              "
      " 0",
      "         1              -2               2               2              "
      " 0",
  };
  EXPECT_EQ(writer.lines, expected);
  // The logger gets the same lines as the writer, except that a blank line arrives as an empty
  // message.
  const std::vector<std::string> expected_info = {
      "", " Log probability=-2.5", "", header, expected[4], expected[5]};
  EXPECT_EQ(logger.info_messages, expected_info);
  // Blank lines come through the string overload, formatted lines through the stringstream one.
  EXPECT_EQ(logger.from_stream,
            (std::vector<bool>{false, true, false, true, true, true}));
}

TEST(TestGradients, FailuresAreDifferencesBeyondTheTolerance) {
  struct row {
    const char* label;
    double bias;
    double tolerance;
    int failed;
  };
  // The model's gradient is 1 + bias per entry, the finite difference 1.
  const std::vector<row> rows = {
      {"agreement", 0.0, 1e-8, 0},
      {"difference equal to the tolerance passes", 0.25, 0.25, 0},
      {"difference beyond the tolerance fails", 0.25, 0.2499, 3},
      {"negative difference fails too", -0.5, 0.25, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    // Three parameters share the same bias, so a row fails for none of them or for three. The
    // biases 0.25 and -0.5 and the step 0.5 are exact in binary, which lets the second row test
    // equality with the tolerance.
    const function_model model(3, density::biased, "", r.bias);
    counting_interrupt interrupt;
    recording_logger logger;
    recording_writer writer;
    EXPECT_EQ(
        (test_gradients<true, true>(model, {1.0, 2.0, 3.0}, {}, 0.5,
                                    r.tolerance, interrupt, logger, writer)),
        r.failed);
  }
}

TEST(TestGradients, ANaNGradientIsAFailureNotAPass) {
  // sqrt at -1: value, gradient and finite difference are all NaN.
  const function_model model(1, density::square_root);
  counting_interrupt interrupt;
  recording_logger logger;
  recording_writer writer;
  // A comparison with NaN is false, so a plain "error > tolerance" would count this row as a pass;
  // the expected 1 rules that out. The outer parentheses keep the comma in <true, true> from
  // splitting the macro's arguments.
  EXPECT_EQ((test_gradients<true, true>(model, {-1.0}, {}, 1e-6, 1e-6,
                                        interrupt, logger, writer)),
            1);
  // Four lines come before the table's rows, and one parameter gives one row.
  ASSERT_EQ(writer.lines.size(), 5u);
  // The row keeps its widths; the sign of the NaN is the platform's.
  EXPECT_TRUE(
      std::regex_match(writer.lines[1], std::regex(" Log probability=-?nan")));
  EXPECT_EQ(writer.lines[4].size(), 74u);
  EXPECT_TRUE(std::regex_match(
      writer.lines[4], std::regex("         0              -1( +-?nan){3}")))
      << writer.lines[4];
}

TEST(TestGradients, ModelTextIsReportedAfterEachStage) {
  // The buffer is not cleared: after the finite differences it holds the
  // first evaluation's text again, with one more copy per evaluation.
  const function_model model(1, density::quadratic, "hi;");
  counting_interrupt interrupt;
  recording_logger logger;
  recording_writer writer;
  test_gradients<true, true>(model, {1.0}, {}, 0.5, 1e-6, interrupt, logger,
                             writer);
  ASSERT_GE(writer.lines.size(), 2u);
  EXPECT_EQ(writer.lines[0], "hi;");
  EXPECT_EQ(writer.lines[1], "hi;hi;hi;");
  EXPECT_EQ(writer.lines[2], "<blank>");
  ASSERT_GE(logger.info_messages.size(), 2u);
  EXPECT_EQ(logger.info_messages[0], "hi;");
  EXPECT_EQ(logger.info_messages[1], "hi;hi;hi;");
  // One evaluation for the gradient and two for the central difference of the single parameter,
  // which is why the second text holds three copies.
  EXPECT_EQ(model.evaluations, 3);
}

TEST(TestGradients, AModelWithoutParametersWritesTheHeaderOnly) {
  const function_model model(0, density::quadratic);
  counting_interrupt interrupt;
  recording_logger logger;
  recording_writer writer;
  EXPECT_EQ((test_gradients<true, true>(model, {}, {}, 1e-6, 1e-6, interrupt,
                                        logger, writer)),
            0);
  // The sum over no parameters is 0, and the header is written even though no row follows.
  EXPECT_EQ(writer.lines,
            (std::vector<std::string>{"<blank>", " Log probability=0",
                                      "<blank>", header}));
  EXPECT_EQ(interrupt.calls, 0);
}

TEST(TestGradients, AThrowingModelReportsNothing) {
  const function_model model(2, density::throws, "text");
  counting_interrupt interrupt;
  recording_logger logger;
  recording_writer writer;
  // The first evaluation throws, so the exception must leave before any line is written or the
  // interrupt is called.
  EXPECT_THROW((test_gradients<true, true>(model, {1.0, 2.0}, {}, 1e-6, 1e-6,
                                           interrupt, logger, writer)),
               std::domain_error);
  EXPECT_TRUE(writer.lines.empty());
  EXPECT_TRUE(logger.info_messages.empty());
  EXPECT_EQ(interrupt.calls, 0);
  // The tape must be empty even after a throw, or leftover nodes would be carried into the next
  // gradient.
  EXPECT_TRUE(velk::math::tape().chain_stack.empty());
}

TEST(TestGradients, ToyModelGradientPassesWithDefaultSettings) {
  const toy_model_namespace::toy_model model({0.5, -1.0, 2.0});
  counting_interrupt interrupt;
  recording_logger logger;
  recording_writer writer;
  // On doubles the propto density of this model is 0 apart from the Jacobian, so a pass also shows
  // that the differences see the density's full dependence on the parameters.
  EXPECT_EQ(
      (test_gradients<true, true>(model, {0.3, -0.4, 0.2, -1.1, 0.7, 1.9}, {},
                                  1e-6, 1e-6, interrupt, logger, writer)),
      0);
  EXPECT_EQ(interrupt.calls, 6);
  EXPECT_EQ(writer.lines.size(), 4u + 6u);
}

}  // namespace
