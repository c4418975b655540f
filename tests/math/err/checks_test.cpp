/*
 * Pins down when the argument checks of velk::math throw, which exception type they use and the
 * exact text of the message. Most tests are tables of check_case rows: run_table() hands each row
 * to run(), which calls the check and translates the outcome into a kind and a message, and then
 * compares both with the row. Indices in the messages count from 1, although the containers are
 * indexed from 0 in C++. Because texts are compared in full, a change of wording or number format
 * in a check must be repeated here.
 */
#include <velk/math/err.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::check_finite;
using velk::math::check_greater_or_equal;
using velk::math::check_less;
using velk::math::check_less_or_equal;
using velk::math::check_not_nan;
using velk::math::check_positive;

// The table below also passes -nan and expects "-nan" in the text, so the sign must survive both
// the check and the printing.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double dmax = std::numeric_limits<double>::max();

enum class kind { none, domain, invalid, range };

// The check is wrapped in a callable so that it runs later, inside the try block of run(). A row
// that expects no exception has kind::none and an empty message.
struct check_case {
  const char* label;
  std::function<void()> call;
  kind expected;
  std::string message;
};

// Leaves what untouched if nothing is thrown, so the caller must pass an empty string. The three
// types are siblings under std::logic_error, so the order of the handlers does not matter. An
// exception of another type is not caught here and fails the whole test.
kind run(const check_case& c, std::string& what) {
  try {
    c.call();
  } catch (const std::domain_error& e) {
    what = e.what();
    return kind::domain;
  } catch (const std::invalid_argument& e) {
    what = e.what();
    return kind::invalid;
  } catch (const std::out_of_range& e) {
    what = e.what();
    return kind::range;
  }
  return kind::none;
}

void run_table(const std::vector<check_case>& table) {
  for (const auto& c : table) {
    // Declared anew for each row; otherwise a passing row would be compared with the message of an
    // earlier failure.
    std::string what;
    EXPECT_EQ(run(c, what), c.expected) << c.label;
    EXPECT_EQ(what, c.message) << c.label;
  }
}

// Value and bound are formatted differently. An int value prints all its digits (1234567) and a
// double gets six significant digits (-1.2345678e6 becomes -1.23457e+06), while the bound has six
// decimals even if it was passed as an int (1 becomes 1.000000). A nan must fail every check here,
// although any ordered comparison with nan is false, so a check has to ask whether the condition
// holds, not whether its opposite does.
TEST(ScalarChecks, TextsAndFailureConditions) {
  const char* f = "fn";
  run_table({
      {"ge passes at bound", [&] { check_greater_or_equal(f, "x", 0.0, 0); },
       kind::none, ""},
      {"ge nan", [&] { check_greater_or_equal(f, "x", nan, 0); }, kind::domain,
       "fn: x is nan, but must be greater than or equal to 0.000000"},
      {"ge -nan", [&] { check_greater_or_equal(f, "x", -nan, 0); },
       kind::domain,
       "fn: x is -nan, but must be greater than or equal to 0.000000"},
      {"ge int", [&] { check_greater_or_equal(f, "nSubjects", 0, 1); },
       kind::domain,
       "fn: nSubjects is 0, but must be greater than or equal to 1.000000"},
      {"ge int prints all digits",
       [&] { check_greater_or_equal(f, "n", 1234567, 2000000); }, kind::domain,
       "fn: n is 1234567, but must be greater than or equal to 2000000.000000"},
      {"ge small double", [&] { check_greater_or_equal(f, "x", -1e-10, 0); },
       kind::domain,
       "fn: x is -1e-10, but must be greater than or equal to 0.000000"},
      {"lt", [&] { check_less("lub_constrain", "lb", 4, 4); }, kind::domain,
       "lub_constrain: lb is 4, but must be less than 4.000000"},
      {"lt passes", [&] { check_less(f, "lb", 0, 1); }, kind::none, ""},
      {"lt nan", [&] { check_less(f, "x", nan, 1); }, kind::domain,
       "fn: x is nan, but must be less than 1.000000"},
      {"le unsigned",
       [&] {
         check_less_or_equal("validate_dims", "array_var_context", 6ul, 5ul);
       },
       kind::domain,
       "validate_dims: array_var_context is 6, but must be less than or "
       "equal to 5.000000"},
      {"le nan", [&] { check_less_or_equal(f, "x", nan, 1); }, kind::domain,
       "fn: x is nan, but must be less than or equal to 1.000000"},
      {"not nan passes inf", [&] { check_not_nan(f, "y", inf); }, kind::none,
       ""},
      {"not nan", [&] { check_not_nan("normal_lpdf", "Random variable", nan); },
       kind::domain, "normal_lpdf: Random variable is nan, but must be not nan!"},
      {"finite max", [&] { check_finite(f, "m", dmax); }, kind::none, ""},
      {"finite -max", [&] { check_finite(f, "m", -dmax); }, kind::none, ""},
      {"finite inf",
       [&] { check_finite("normal_lpdf", "Location parameter", inf); },
       kind::domain,
       "normal_lpdf: Location parameter is inf, but must be finite!"},
      {"finite -inf", [&] { check_finite(f, "m", -inf); }, kind::domain,
       "fn: m is -inf, but must be finite!"},
      {"finite nan", [&] { check_finite(f, "m", nan); }, kind::domain,
       "fn: m is nan, but must be finite!"},
      {"positive 0", [&] { check_positive("normal_lpdf", "Scale parameter", 0.0); },
       kind::domain, "normal_lpdf: Scale parameter is 0, but must be positive!"},
      {"positive -0", [&] { check_positive(f, "s", -0.0); }, kind::domain,
       "fn: s is -0, but must be positive!"},
      {"positive nan", [&] { check_positive(f, "s", nan); }, kind::domain,
       "fn: s is nan, but must be positive!"},
      {"positive denorm min",
       [&] {
         // The smallest double above zero passes, so the test is a strict comparison with 0,
         // without tolerance.
         check_positive(f, "s", std::numeric_limits<double>::denorm_min());
       },
       kind::none, ""},
      {"positive int", [&] { check_positive(f, "n", -3); }, kind::domain,
       "fn: n is -3, but must be positive!"},
      {"positive %g", [&] { check_positive(f, "s", -1.2345678e6); },
       kind::domain, "fn: s is -1.23457e+06, but must be positive!"},
  });
}

// Both ends belong to the interval, so 1 and 4 pass for [1, 4]. With an upper end of 0 the
// interval [1, 0] is empty and even its lower end 1 is refused. Unlike the one-sided checks above,
// integer bounds print without decimals.
TEST(IntervalCheck, EndsPassAndBoundsPrintAsIntegers) {
  using velk::math::internal::bounded;
  const char* f = "categorical_logit_lpmf";
  const char* n = "categorical outcome out of support";
  run_table({
      {"low end", [&] { bounded::check(f, n, 1, 1, 4L); }, kind::none, ""},
      {"high end", [&] { bounded::check(f, n, 4, 1, 4L); }, kind::none, ""},
      {"zero", [&] { bounded::check(f, n, 0, 1, 4L); }, kind::domain,
       "categorical_logit_lpmf: categorical outcome out of support is 0, but "
       "must be in the interval [1, 4]"},
      {"past end", [&] { bounded::check(f, n, 5, 1, 4L); }, kind::domain,
       "categorical_logit_lpmf: categorical outcome out of support is 5, but "
       "must be in the interval [1, 4]"},
      {"empty support", [&] { bounded::check(f, n, 1, 1, 0L); }, kind::domain,
       "categorical_logit_lpmf: categorical outcome out of support is 1, but "
       "must be in the interval [1, 0]"},
      {"double nan",
       [&] { bounded::check("lub_free", "Bounded variable", nan, 0, 1); },
       kind::domain,
       "lub_free: Bounded variable is nan, but must be in the interval [0, 1]"},
  });
}

TEST(ContainerChecks, FirstFailingElementIsReported) {
  const char* f = "fn";
  // The nan at C++ index 1 is reported as v[2]. The inf after it would fail check_finite too, but
  // the check stops at the first bad element.
  std::vector<double> v{1.0, nan, inf};
  Eigen::VectorXd ev(3);
  ev << 1.0, 2.0, -inf;
  Eigen::MatrixXd m(2, 2);
  // Eigen's comma initializer fills row by row, so nan lands in row 2, column 1. The expected m[2,
  // 1] therefore also fixes the order of the indices: row first, then column.
  m << 1.0, 2.0, nan, 4.0;
  run_table({
      {"std vector nan", [&] { check_not_nan(f, "v", v); }, kind::domain,
       "fn: v[2] is nan, but must be not nan!"},
      {"std vector finite stops at first", [&] { check_finite(f, "v", v); },
       kind::domain, "fn: v[2] is nan, but must be finite!"},
      {"eigen finite",
       [&] { check_finite("categorical_logit_lpmf", "log odds parameter", ev); },
       kind::domain,
       "categorical_logit_lpmf: log odds parameter[3] is -inf, but must be "
       "finite!"},
      {"eigen positive", [&] { check_positive(f, "ev", ev); }, kind::domain,
       "fn: ev[3] is -inf, but must be positive!"},
      {"matrix row by row", [&] { check_not_nan(f, "m", m); }, kind::domain,
       "fn: m[2, 1] is nan, but must be not nan!"},
      {"empty vector passes",
       [&] { check_finite(f, "v", std::vector<double>{}); }, kind::none, ""},
  });
}

TEST(NestedArrayChecks, ElementNameAndDoubleConversion) {
  const char* f = "korvex_model_namespace::korvex_model";
  // The outer indices share one bracket and the innermost has its own. Against the upper bound 4,
  // the 5 at choice[0][1][2] is reported as choice[1, 2][3]. Against the lower bound 0, the 0
  // beside it passes and the -1 at choice[1][0][0] is reported as choice[2, 1][1].
  std::vector<std::vector<std::vector<int>>> choice{
      {{1, 2, 3}, {4, 0, 5}}, {{-1, 1, 1}, {1, 1, 1}}};
  // Elements of nested arrays are printed as doubles, so 1234567 loses digits here, while the
  // scalar int check prints it in full.
  std::vector<std::vector<std::vector<int>>> big{{{1234567}}};
  std::vector<std::vector<std::vector<double>>> reward{{{0.0, 120.5}}};
  run_table({
      {"upper", [&] { check_less_or_equal(f, "choice", choice, 4); },
       kind::domain,
       "korvex_model_namespace::korvex_model: choice[1, 2][3] is 5, but must "
       "be less than or equal to 4.000000"},
      {"lower", [&] { check_greater_or_equal(f, "choice", choice, 0); },
       kind::domain,
       "korvex_model_namespace::korvex_model: choice[2, 1][1] is -1, but must "
       "be greater than or equal to 0.000000"},
      {"int element as double",
       [&] { check_less_or_equal(f, "choice", big, 4); }, kind::domain,
       "korvex_model_namespace::korvex_model: choice[1, 1][1] is 1.23457e+06, "
       "but must be less than or equal to 4.000000"},
      {"real", [&] { check_less_or_equal(f, "reward", reward, 120); },
       kind::domain,
       "korvex_model_namespace::korvex_model: reward[1, 1][2] is 120.5, but "
       "must be less than or equal to 120.000000"},
      {"passes", [&] { check_greater_or_equal(f, "reward", reward, 0); },
       kind::none, ""},
  });
}

TEST(SizeChecks, Texts) {
  // The elements stay uninitialized; only the dimensions are read, and a vector counts as one
  // column, hence (4, 1).
  Eigen::VectorXd a(4), b(3);
  // Sizes of different integer types must be compared by value. Reduced to 32 bits, -1 and
  // 4294967295 have the same bit pattern and would wrongly match.
  run_table({
      {"size match",
       [&] {
         velk::math::check_size_match("assign array size",
                                      "assigning variable sig", 3ul,
                                      "right hand side", 2ul);
       },
       kind::invalid,
       "assign array size: assigning variable sig (3) and right hand side (2) "
       "must match in size"},
      {"negative against unsigned",
       [&] { velk::math::check_size_match("f", "a", -1, "b", 4294967295ul); },
       kind::invalid, "f: a (-1) and b (4294967295) must match in size"},
      {"mixed equal passes",
       [&] { velk::math::check_size_match("f", "a", 4, "b", 4ul); }, kind::none,
       ""},
      {"seven argument form",
       [&] {
         // Each expression is joined to the name after it without a separator, so "rows of " has
         // to bring its own trailing space.
         velk::math::check_size_match("f", "Expecting a square matrix; rows of ",
                                      "m", 2L, "columns of ", "m", 3L);
       },
       kind::invalid,
       "f: Expecting a square matrix; rows of m (2) and columns of m (3) must "
       "match in size"},
      {"matching dims",
       [&] { velk::math::check_matching_dims("add", "a", a, "b", b); },
       kind::invalid, "add: a (4, 1) and b (3, 1) must match in size"},
      {"positive size",
       [&] { velk::math::check_positive("f", "inv_metric", "rows", 0); },
       kind::invalid,
       "f: inv_metric must have a positive size, but is 0; dimension size "
       "expression = rows"},
      {"negative index",
       [&] {
         // Zero is a valid dimension for this check and passes in the next row, whereas
         // check_positive above refuses it.
         velk::math::validate_non_negative_index("beta", "nConditions", -2);
       },
       kind::invalid,
       "Found negative dimension size in variable declaration; "
       "variable=beta; dimension size expression=nConditions; expression "
       "value=-2"},
      {"zero index passes",
       [&] { velk::math::validate_non_negative_index("beta", "n", 0); },
       kind::none, ""},
  });
}

// The last two arguments are the container size and a 1-based index, so with size 4 the index 4
// passes while 0 and 5 fail. Size 0 gets its own wording, since no valid range could be named. The
// container name does not appear in the text.
TEST(RangeCheck, Texts) {
  run_table({
      {"past end",
       [&] { velk::math::check_range("vector[uni] assign", "v", 4, 5); },
       kind::range,
       "vector[uni] assign: accessing element out of range. index 5 out of "
       "range; expecting index to be between 1 and 4"},
      {"zero",
       [&] { velk::math::check_range("vector[uni] indexing", "v", 4, 0); },
       kind::range,
       "vector[uni] indexing: accessing element out of range. index 0 out of "
       "range; expecting index to be between 1 and 4"},
      {"empty",
       [&] { velk::math::check_range("array[uni, ...] index", "v", 0, 1); },
       kind::range,
       "array[uni, ...] index: accessing element out of range. index 1 out of "
       "range; container is empty and cannot be indexed"},
      {"inside", [&] { velk::math::check_range("f", "v", 4, 4); }, kind::none,
       ""},
  });
}

TEST(FreeText, FourArgumentForm) {
  try {
    velk::math::throw_domain_error("advi", "Something went wrong", "",
                                   "with the rest.");
    FAIL();
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "advi: Something went wrong with the rest.");
  }
  try {
    // One space is supplied after the name; the value then goes between the two message parts as
    // they are, so "is " and " things" carry their own spaces.
    velk::math::invalid_argument("f", "n", 3ul, "is ", " things");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "f: n is 3 things");
  }
  try {
    // The arguments are joined in order with nothing in between; the only space comes from the
    // third one.
    velk::math::internal::elementwise_throw_domain_error("a", 1, " ", 0.5);
    FAIL();
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "a1 0.5");
  }
  // Takes 0-based indices and prints them 1-based: 0 and 2 become 1 and 3.
  EXPECT_EQ(velk::math::internal::make_iter_name("x", 0, 2), "x[1, 3]");
}

// Takes the elements row by row, so that the lists below read like the matrix: in a 2 by 2 matrix,
// v[1] is row 1, column 2 and v[2] is row 2, column 1. The list must hold at least r * c values,
// as its length is not checked.
Eigen::MatrixXd mat(int r, int c, std::vector<double> v) {
  Eigen::MatrixXd m(r, c);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) m(i, j) = v[i * c + j];
  return m;
}

TEST(MatrixChecks, SymmetricAndPositiveDefinite) {
  using velk::math::check_pos_definite;
  using velk::math::check_symmetric;
  const char* f = "check_pos_definite";
  const char* n = "inv_metric";
  // Symmetry has a tolerance, and a difference of 1e-8 is still accepted.
  const auto m_1e8 = mat(2, 2, {1.0, 1e-8, 0.0, 1.0});
  // A difference with nan is nan and satisfies no tolerance test, so it has to count as
  // asymmetric.
  const auto m_off_nan = mat(2, 2, {1.0, nan, 0.0, 1.0});
  // A diagonal element has no mirror partner, so symmetry ignores this nan; check_pos_definite
  // reports it with the nan message.
  const auto m_diag_nan = mat(2, 2, {nan, 0.0, 0.0, 1.0});
  const auto m_asym = mat(2, 2, {1.0, 0.5, 0.25, 1.0});
  // The shape is judged before the contents: a 2 by 3 matrix fails as not square, and an empty
  // one, though square, fails for its size, both as invalid_argument. Definiteness has a tolerance
  // as well, since the 1 by 1 matrix 1e-8 is refused although it is positive. The indefinite
  // example has eigenvalues 3 and -1 and the semidefinite one 2 and 0; the definite one has trace
  // 3 and determinant 1.75, so both its eigenvalues are positive.
  run_table({
      {"difference of 1e-8 passes", [&] { check_symmetric(f, n, m_1e8); },
       kind::none, ""},
      {"asymmetric", [&] { check_symmetric(f, n, m_asym); }, kind::domain,
       "check_pos_definite: inv_metric is not symmetric. inv_metric[1,2] = "
       "0.5, but inv_metric[2,1] = 0.25"},
      {"nan off diagonal", [&] { check_symmetric(f, n, m_off_nan); },
       kind::domain,
       "check_pos_definite: inv_metric is not symmetric. inv_metric[1,2] = "
       "nan, but inv_metric[2,1] = 0"},
      {"nan on diagonal passes symmetry",
       [&] { check_symmetric(f, n, m_diag_nan); }, kind::none, ""},
      {"nan on diagonal", [&] { check_pos_definite(f, n, m_diag_nan); },
       kind::domain,
       "check_pos_definite: inv_metric[1, 1] is nan, but must be not nan!"},
      {"not square", [&] { check_pos_definite(f, n, Eigen::MatrixXd(2, 3)); },
       kind::invalid,
       "check_pos_definite: Expecting a square matrix; rows of inv_metric (2) "
       "and columns of inv_metric (3) must match in size"},
      {"empty", [&] { check_pos_definite(f, n, Eigen::MatrixXd(0, 0)); },
       kind::invalid,
       "check_pos_definite: inv_metric must have a positive size, but is 0; "
       "dimension size expression = rows"},
      {"1e-8", [&] { check_pos_definite(f, n, mat(1, 1, {1e-8})); },
       kind::domain, "check_pos_definite: inv_metric is not positive definite."},
      {"2", [&] { check_pos_definite(f, n, mat(1, 1, {2.0})); }, kind::none,
       ""},
      {"indefinite",
       [&] { check_pos_definite(f, n, mat(2, 2, {1.0, 2.0, 2.0, 1.0})); },
       kind::domain, "check_pos_definite: inv_metric is not positive definite."},
      {"semidefinite",
       [&] { check_pos_definite(f, n, mat(2, 2, {1.0, 1.0, 1.0, 1.0})); },
       kind::domain, "check_pos_definite: inv_metric is not positive definite."},
      {"definite",
       [&] { check_pos_definite(f, n, mat(2, 2, {2.0, 0.5, 0.5, 1.0})); },
       kind::none, ""},
  });
}

}  // namespace
