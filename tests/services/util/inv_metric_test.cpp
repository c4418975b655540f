// Inverse-metric input: the readers on JSON and R-dump files with their
// error lines, the validators, and the unit defaults read back.

#include <velk/services/util/create_unit_e_dense_inv_metric.hpp>
#include <velk/services/util/create_unit_e_diag_inv_metric.hpp>
#include <velk/services/util/read_dense_inv_metric.hpp>
#include <velk/services/util/read_diag_inv_metric.hpp>
#include <velk/services/util/validate_dense_inv_metric.hpp>
#include <velk/services/util/validate_diag_inv_metric.hpp>

#include <velk/io/dump.hpp>
#include <velk/json/json_data.hpp>

#include <support/level_logger.hpp>

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velk::services::util;
using velk_test::level_logger;

// Follows an inverse metric from text, or from a unit default, into an Eigen vector or matrix and
// through validation. A parser turns the text into a var_context, a reader takes inv_metric out of
// it for an expected size n, and a validator judges the values. A refusal shows up twice, as an
// exception with one fixed message and as lines in the logger, so the tests compare both. Refused
// cases start with a fresh logger, which keeps lines from one case out of the next comparison.
std::unique_ptr<velk::io::var_context> json(const std::string& text) {
  std::stringstream in(text);
  return std::make_unique<velk::json::json_data>(in);
}

std::unique_ptr<velk::io::var_context> rdump(const std::string& text) {
  std::stringstream in(text);
  return std::make_unique<velk::io::dump>(in);
}

// Decides on the first character alone, so JSON text with a leading blank or newline would go to
// the dump parser, as does an empty string.
std::unique_ptr<velk::io::var_context> either(const std::string& text) {
  return text.compare(0, 1, "{") == 0 ? json(text) : rdump(text);
}

// Runs f, which must raise std::domain_error "Initialization failure".
template <typename F>
void expect_initialization_failure(F f) {
  try {
    f();
    // Non-fatal, so the caller still goes on to compare its logger lines. An exception of another
    // type is not caught here and fails the test through gtest.
    ADD_FAILURE() << "no failure";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(std::string(e.what()), "Initialization failure");
  }
}

TEST(ReadDiagInvMetric, ReadsTheVectorFromJsonAndRDump) {
  level_logger logger;
  // These values are exact in binary, so the exact comparison holds after parsing decimal text.
  const Eigen::VectorXd expected =
      (Eigen::VectorXd(3) << 1, 2.5, 0.125).finished();
  // The extra stepsize entry shows that the reader picks its variable by name and ignores the
  // others.
  EXPECT_EQ(read_diag_inv_metric(
                *json("{\"stepsize\": 0.3, \"inv_metric\": [1, 2.5, 0.125]}"),
                3, logger),
            expected);
  EXPECT_EQ(read_diag_inv_metric(*rdump("inv_metric <- c(1, 2.5, 0.125)\n"), 3,
                                 logger),
            expected);
  EXPECT_TRUE(logger.lines.empty());
}

struct bad_file {
  const char* label;
  std::string text;  // JSON when it starts with "{", R dump otherwise
  // The size requested from the reader, which in the misshapen cases disagrees with what the text
  // holds.
  std::size_t n;
  std::string reason;  // the context's message, the third error line
};

TEST(ReadDiagInvMetric, MissingOrMisshapenVariableIsLoggedAndRefused) {
  // The number of dimensions is compared before their sizes: four entries for n = 3 agree on one
  // dimension and fail at position 0, while a 2 by 2 matrix for n = 2 fails on the count although
  // its first size matches.
  const std::vector<bad_file> cases = {
      {"n + 1 entries", "{\"inv_metric\": [1, 2, 3, 4]}", 3,
       "mismatch in dimension declared and found in context; processing "
       "stage=read diag inv metric; variable name=inv_metric; position=0; "
       "dims declared=(3); dims found=(4)"},
      {"missing from an R dump", "metric <- c(1, 2, 3)\n", 3,
       "variable does not exist; processing stage=read diag inv metric; "
       "variable name=inv_metric; base type=vector_d"},
      // The JSON context reports a missing array as having no dims.
      {"missing from JSON", "{\"metric\": [1, 2, 3]}", 3,
       "mismatch in number dimensions declared and found in context; "
       "processing stage=read diag inv metric; variable name=inv_metric; "
       "dims declared=(3); dims found=()"},
      {"a matrix", "{\"inv_metric\": [[1, 0], [0, 1]]}", 2,
       "mismatch in number dimensions declared and found in context; "
       "processing stage=read diag inv metric; variable name=inv_metric; "
       "dims declared=(2); dims found=(2,2)"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.label);
    level_logger logger;
    const auto context = either(c.text);
    expect_initialization_failure(
        [&] { read_diag_inv_metric(*context, c.n, logger); });
    // The lines are compared whole and in order, so the trailing blank of the second one counts.
    const std::vector<std::string> expected = {
        "error: Cannot get inverse Euclidean metric from input file.",
        "error: Caught exception: ", "error: " + c.reason};
    EXPECT_EQ(logger.lines, expected);
  }
}

TEST(ReadDenseInvMetric, ElementIJOfTheVariableIsRowIColumnJ) {
  level_logger logger;
  Eigen::MatrixXd expected(2, 2);
  // The comma initializer fills by rows, giving (1, 2) and (3, 4). The dump's c(1, 3, 2, 4) fills
  // by columns, 1, 3 and then 2, 4, which is the same matrix. It is not symmetric on purpose: a
  // transposed read would otherwise pass.
  expected << 1, 2, 3, 4;
  EXPECT_EQ(read_dense_inv_metric(*json("{\"inv_metric\": [[1, 2], [3, 4]]}"),
                                  2, logger),
            expected);
  // R dump holds matrices column-major.
  EXPECT_EQ(read_dense_inv_metric(
                *rdump("inv_metric <- structure(c(1, 3, 2, 4), .Dim = c(2, "
                       "2))\n"),
                2, logger),
            expected);
  EXPECT_TRUE(logger.lines.empty());
}

TEST(ReadDenseInvMetric, MissingOrMisshapenVariableIsLoggedAndRefused) {
  const std::vector<bad_file> cases = {
      {"2 by 3", "{\"inv_metric\": [[1, 0, 0], [0, 1, 0]]}", 3,
       "mismatch in dimension declared and found in context; processing "
       "stage=read dense inv metric; variable name=inv_metric; position=0; "
       "dims declared=(3,3); dims found=(2,3)"},
      {"a vector", "{\"inv_metric\": [1, 1]}", 2,
       "mismatch in number dimensions declared and found in context; "
       "processing stage=read dense inv metric; variable name=inv_metric; "
       "dims declared=(2,2); dims found=(2)"},
      {"missing from an R dump", "N <- 1\n", 1,
       "variable does not exist; processing stage=read dense inv metric; "
       "variable name=inv_metric; base type=matrix"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.label);
    level_logger logger;
    const auto context = either(c.text);
    expect_initialization_failure(
        [&] { read_dense_inv_metric(*context, c.n, logger); });
    // The first line lacks the word "Euclidean" that the diagonal reader logs, so the two expected
    // lists are not interchangeable.
    const std::vector<std::string> expected = {
        "error: Cannot get inverse metric from input file.",
        "error: Caught exception: ", "error: " + c.reason};
    EXPECT_EQ(logger.lines, expected);
  }
}

TEST(ValidateDiagInvMetric, EveryEntryMustBeFiniteAndPositive) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Infinity is positive and fails only for not being finite, while 0 and -0.5 are finite and fail
  // only for their sign.
  const std::vector<std::vector<double>> bad = {
      {1, 0, 2}, {1, -0.5}, {inf, 1}, {1, nan}, {-inf}};
  for (const std::vector<double>& v : bad) {
    level_logger logger;
    const Eigen::VectorXd m =
        Eigen::Map<const Eigen::VectorXd>(v.data(), v.size());
    expect_initialization_failure([&] { validate_diag_inv_metric(m, logger); });
    // One line, whatever the check that failed.
    EXPECT_EQ(logger.lines,
              std::vector<std::string>{
                  "error: Inverse Euclidean metric not positive definite."})
        << m.transpose();
  }
  level_logger logger;
  EXPECT_NO_THROW(validate_diag_inv_metric(
      (Eigen::VectorXd(3) << 1e-8, 1, 1e8).finished(), logger));
  // An empty vector passes, having no entry that could fail.
  EXPECT_NO_THROW(validate_diag_inv_metric(Eigen::VectorXd(0), logger));
  EXPECT_TRUE(logger.lines.empty());
}

TEST(ValidateDenseInvMetric, MustBeSymmetricPositiveDefinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first matrix fails on symmetry alone, 0.5 against 0.4. The second is symmetric with
  // eigenvalues 3 and -1, and the zero matrix shows that semidefinite is not enough.
  const std::vector<std::pair<const char*, Eigen::MatrixXd>> bad = {
      {"not symmetric", (Eigen::MatrixXd(2, 2) << 2, 0.5, 0.4, 1).finished()},
      {"indefinite", (Eigen::MatrixXd(2, 2) << 1, 2, 2, 1).finished()},
      {"zero", Eigen::MatrixXd::Zero(3, 3)},
      {"nan on the diagonal",
       (Eigen::MatrixXd(2, 2) << nan, 0, 0, 1).finished()},
      {"one by one negative", Eigen::MatrixXd::Constant(1, 1, -1.0)},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.first);
    level_logger logger;
    expect_initialization_failure(
        [&] { validate_dense_inv_metric(c.second, logger); });
    EXPECT_EQ(logger.lines,
              std::vector<std::string>{
                  "error: Inverse Euclidean metric not positive definite."});
  }
  level_logger logger;
  Eigen::MatrixXd good(2, 2);
  // Close to the limit but positive definite: the determinant is 2 * 0.5 - 0.9 * 0.9 = 0.19.
  good << 2, 0.9, 0.9, 0.5;
  EXPECT_NO_THROW(validate_dense_inv_metric(good, logger));
  EXPECT_NO_THROW(validate_dense_inv_metric(Eigen::MatrixXd(0, 0), logger));
  EXPECT_TRUE(logger.lines.empty());
}

// A wrong shape raises std::invalid_argument, not the domain_error of a bad value, and reaches the
// caller with its own message and nothing logged.
TEST(ValidateDenseInvMetric, NonSquareMatrixKeepsTheChecksOwnError) {
  level_logger logger;
  try {
    validate_dense_inv_metric(Eigen::MatrixXd::Identity(2, 3), logger);
    FAIL() << "accepted a 2 by 3 matrix";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "check_pos_definite: Expecting a square matrix; rows of "
              "inv_metric (2) and columns of inv_metric (3) must match in "
              "size");
  }
  EXPECT_TRUE(logger.lines.empty());
}

TEST(UnitInvMetricDefaults, ReadBackAsOnesAndIdentityAndPassValidation) {
  // Size 0 covers a model without parameters: the defaults must still declare one and two
  // dimensions, (0) and (0,0), for the readers to accept them.
  for (std::size_t n : {0u, 1u, 4u}) {
    SCOPED_TRACE(n);
    level_logger logger;
    const velk::io::array_var_context diag = create_unit_e_diag_inv_metric(n);
    EXPECT_EQ(diag.dims_r("inv_metric"), std::vector<std::size_t>{n});
    const Eigen::VectorXd v = read_diag_inv_metric(diag, n, logger);
    EXPECT_EQ(v, Eigen::VectorXd::Ones(n));
    // Called bare, since an exception would end the test as a failure anyway.
    validate_diag_inv_metric(v, logger);

    const velk::io::array_var_context dense = create_unit_e_dense_inv_metric(n);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(dense.dims_r("inv_metric"), (std::vector<std::size_t>{n, n}));
    const Eigen::MatrixXd m = read_dense_inv_metric(dense, n, logger);
    EXPECT_EQ(m, Eigen::MatrixXd::Identity(n, n));
    validate_dense_inv_metric(m, logger);
    EXPECT_TRUE(logger.lines.empty());
  }
}

}  // namespace
