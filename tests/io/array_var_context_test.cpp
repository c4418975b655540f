/*
 * Checks a data context built from three parallel inputs: names, one flat list of values, and the
 * dims of each name. The constructor walks the names in order and gives each one the next run of
 * values, as many as the product of its dims. Queries then answer by name, with empty results for
 * an unknown name. The last tests cover the errors: lists that do not fit together at
 * construction, and declared dims that do not match what is held.
 */
#include <velk/io/array_var_context.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::io::array_var_context;
using dims_t = std::vector<std::size_t>;

TEST(ArrayVarContext, SplitsValuesByDimsAndIgnoresTheRest) {
  // The first variable takes 2 values. Empty dims mean a scalar, so the second takes one, the 3,
  // and the surplus 4 and 5 raise no error.
  const array_var_context context({"a", "b"}, {1, 2, 3, 4, 5}, {{2}, {}});
  EXPECT_EQ(context.vals_r("a"), (std::vector<double>{1, 2}));
  EXPECT_EQ(context.dims_r("a"), (dims_t{2}));
  EXPECT_EQ(context.vals_r("b"), (std::vector<double>{3}));
  EXPECT_EQ(context.dims_r("b"), dims_t{});
  // The old entry shows that names_r replaces the contents of the list rather than appending to
  // it.
  std::vector<std::string> names = {"stale"};
  context.names_r(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST(ArrayVarContext, KeepsColumnMajorOrderAsGiven) {
  const array_var_context context({"m"}, {1, 2, 3, 4, 5, 6}, {{2, 3}});
  EXPECT_EQ(context.vals_r("m"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(context.dims_r("m"), (dims_t{2, 3}));
}

TEST(ArrayVarContext, FirstOccurrenceWinsAndStillConsumesValues) {
  const array_var_context context({"a", "a", "c"}, {7, 8, 9}, {{1}, {1}, {}});
  EXPECT_EQ(context.vals_r("a"), (std::vector<double>{7}));
  // The dropped second a still took the value 8.
  EXPECT_EQ(context.vals_r("c"), (std::vector<double>{9}));
}

TEST(ArrayVarContext, ZeroSizedVariablesTakeNoValues) {
  // One zero among the dims makes the size 0, as in 3 * 0, so the value 4 is still there for the
  // scalar. The dims themselves are kept as given.
  const array_var_context context({"e", "f", "x"}, {4},
                                  {{0}, {3, 0}, {}});
  EXPECT_TRUE(context.contains_r("e"));
  EXPECT_TRUE(context.vals_r("e").empty());
  EXPECT_EQ(context.dims_r("f"), (dims_t{3, 0}));
  EXPECT_EQ(context.vals_r("x"), (std::vector<double>{4}));
}

TEST(ArrayVarContext, RealVariablesAreNotIntegers) {
  const array_var_context context({"a"}, {1.5}, {{}});
  EXPECT_TRUE(context.contains_r("a"));
  EXPECT_FALSE(context.contains_i("a"));
  EXPECT_TRUE(context.vals_i("a").empty());
  EXPECT_TRUE(context.dims_i("a").empty());
  std::vector<std::string> names = {"stale"};
  context.names_i(names);
  EXPECT_TRUE(names.empty());
}

TEST(ArrayVarContext, AbsentNameGivesEmptyAnswers) {
  const array_var_context context({"a"}, {1}, {{}});
  // Empty dims alone do not show that a name is absent, since a scalar has them too; contains_r
  // tells the two apart.
  EXPECT_FALSE(context.contains_r("b"));
  EXPECT_FALSE(context.contains_i("b"));
  EXPECT_TRUE(context.vals_r("b").empty());
  EXPECT_TRUE(context.vals_c("b").empty());
  EXPECT_TRUE(context.dims_r("b").empty());
  EXPECT_TRUE(context.vals_i("b").empty());
  EXPECT_TRUE(context.dims_i("b").empty());
}

TEST(ArrayVarContext, QueriesReturnCopies) {
  const array_var_context context({"a"}, {1, 2}, {{2}});
  std::vector<double> v = context.vals_r("a");
  v[0] = 99;
  EXPECT_EQ(context.vals_r("a"), (std::vector<double>{1, 2}));
}

TEST(ArrayVarContext, ComplexPairsConsecutiveValues) {
  // The first name takes four values, giving the pairs (1,2) and (3,4); the second takes the
  // remaining three.
  const array_var_context context({"z", "odd"}, {1, 2, 3, 4, 5, 6, 7},
                                  {{2, 2}, {3}});
  EXPECT_EQ(context.vals_c("z"),
            (std::vector<std::complex<double>>{{1, 2}, {3, 4}}));
  // Three values cannot be paired: nothing rather than a half number.
  EXPECT_TRUE(context.vals_c("odd").empty());
}

// One rejected constructor call and its exact message. Only the number of values matters to these
// checks, so a count stands in for the values.
struct ctor_case {
  const char* label;
  std::vector<std::string> names;
  std::size_t n_values;
  std::vector<dims_t> dims;
  std::string message;
};

TEST(ArrayVarContext, ConstructorRejectsListsThatDoNotFit) {
  // 2^32, chosen so that products wrap. In the total case each variable needs 2^32 * 2^31 = 2^63
  // values, which fits, but two of them make 2^64, so the error names the second. In the 32-bit
  // case, 2^32 + 2 would shrink to 2 and seem to fit in 4 values.
  const std::size_t big = std::size_t{1} << 32;
  const std::vector<ctor_case> table = {
      {"more dims than names", {"a", "b"}, 3, {{1}, {1}, {1}},
       "validate_dims: array_var_context is 3, but must be less than or "
       "equal to 2.000000"},
      {"too few values", {"a"}, 5, {{2, 3}},
       "validate_dims: array_var_context is 6, but must be less than or "
       "equal to 5.000000"},
      {"too few values over two names", {"a", "b"}, 3, {{2}, {2}},
       "validate_dims: array_var_context is 4, but must be less than or "
       "equal to 3.000000"},
      {"more names than dims", {"a", "b", "c"}, 3, {{1}, {1}},
       "validate_dims: array_var_context has 3 names but 2 dims entries; "
       "each name needs one dims entry"},
      // 2^32 * 2^32 wraps to 0 in 64 bits; it must not pass as empty.
      {"count overflows 64 bits", {"a"}, 0, {{big, big}},
       "validate_dims: array_var_context needs more than "
       "18446744073709551615 values, counting up to variable a"},
      {"total overflows 64 bits", {"a", "b"}, 0,
       {{big, big / 2}, {big, big / 2}},
       "validate_dims: array_var_context needs more than "
       "18446744073709551615 values, counting up to variable b"},
      // Would wrap to a small count in 32 bits.
      {"count beyond 32 bits", {"a"}, 4, {{big + 2}},
       "validate_dims: array_var_context is 4294967298, but must be less "
       "than or equal to 4.000000"},
  };
  for (const auto& c : table) {
    const std::vector<double> values(c.n_values, 1.0);
    // Stays empty if nothing is thrown, so a call wrongly accepted fails the comparison below
    // under its label.
    std::string what;
    try {
      array_var_context context(c.names, values, c.dims);
    } catch (const std::domain_error& e) {
      what = e.what();
    }
    EXPECT_EQ(what, c.message) << c.label;
  }
}

TEST(ArrayVarContext, ValidateDimsSkipsDeclaredSizeZero) {
  const array_var_context context({"a"}, {1, 2}, {{2}});
  // A declared size of zero needs no data, so even a name the context does not hold passes.
  EXPECT_NO_THROW(context.validate_dims("data initialization", "absent",
                                        "double", {0}));
  EXPECT_NO_THROW(context.validate_dims("data initialization", "absent",
                                        "double", {3, 0}));
  // Matching dims pass; a real variable read as int fails.
  EXPECT_NO_THROW(
      context.validate_dims("data initialization", "a", "double", {2}));
  EXPECT_THROW(context.validate_dims("data initialization", "a", "int", {2}),
               std::runtime_error);
}

TEST(ArrayVarContext, ValidateDimsHugeDeclaredSizeIsNotZero) {
  // A declared product that wraps to 0 in 64 bits is still a real size.
  const array_var_context context({"a"}, {1}, {{}});
  // 2^32 * 2^32 is 2^64, which wraps to 0. Taken for an empty variable, the missing name would
  // pass unnoticed.
  const std::size_t big = std::size_t{1} << 32;
  std::string what;
  try {
    context.validate_dims("parameter initialization", "absent", "double",
                          {big, big});
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  EXPECT_EQ(what,
            "variable does not exist; processing stage=parameter "
            "initialization; variable name=absent; base type=double");
}

TEST(ArrayVarContext, ValidateDimsReportsMismatch) {
  const array_var_context context({"m"}, {1, 2, 3, 4, 5, 6}, {{2, 3}});
  std::string what;
  try {
    // Both shapes hold 6 values, so comparing sizes would not be enough. The dims are compared one
    // by one, and position is the zero-based index of the mismatch, here 3 against 2 at index 0.
    context.validate_dims("data initialization", "m", "double", {3, 2});
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  EXPECT_EQ(what,
            "mismatch in dimension declared and found in context; processing "
            "stage=data initialization; variable name=m; position=0; dims "
            "declared=(3,2); dims found=(2,3)");
}

}  // namespace
