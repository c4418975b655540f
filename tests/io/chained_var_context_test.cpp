/*
 * Checks that two contexts joined in a chain answer as one: a query goes to the first context when
 * it has the variable in the asked type, and otherwise to the second. The inputs are built from
 * arrays or parsed from dump text, joined, and then queried by name. Lists of names are the
 * exception, since there the chain joins the answers of both contexts.
 */
#include <velk/io/array_var_context.hpp>
#include <velk/io/chained_var_context.hpp>
#include <velk/io/dump.hpp>
#include <velk/io/empty_var_context.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::io::array_var_context;
using velk::io::chained_var_context;
using dims_t = std::vector<std::size_t>;

// The stream ends with this function, so the context must have taken all it needs from the text
// while it was constructed.
velk::io::dump read_dump(const std::string& text) {
  std::istringstream in(text);
  return velk::io::dump(in);
}

TEST(ChainedVarContext, FirstContextWinsAndSecondFillsIn) {
  const array_var_context first({"x"}, {1}, {{1}});
  // The flat list is shared out by the dims in order: x takes 2, and y takes the next two values,
  // 3 and 4.
  const array_var_context second({"x", "y"}, {2, 3, 4}, {{1}, {2}});
  const chained_var_context chain(first, second);
  EXPECT_EQ(chain.vals_r("x"), (std::vector<double>{1}));
  EXPECT_EQ(chain.vals_r("y"), (std::vector<double>{3, 4}));
  EXPECT_EQ(chain.dims_r("y"), (dims_t{2}));
  EXPECT_EQ(chain.vals_c("y"), (std::vector<std::complex<double>>{{3, 4}}));
  EXPECT_TRUE(chain.contains_r("y"));
  EXPECT_FALSE(chain.contains_r("z"));
  EXPECT_TRUE(chain.vals_r("z").empty());
  std::vector<std::string> names = {"stale"};
  chain.names_r(names);
  // x is held by both contexts and is listed twice, so callers must expect duplicates; the stale
  // entry is gone.
  EXPECT_EQ(names, (std::vector<std::string>{"x", "x", "y"}));
}

TEST(ChainedVarContext, IntegerQueriesFollowEachContextsIntegers) {
  const auto first = read_dump("n <- 4\nr <- 2.5\n");
  const auto second = read_dump("n <- 9\nk <- c(1, 2)\nr <- 7\n");
  const chained_var_context chain(first, second);
  EXPECT_EQ(chain.vals_i("n"), (std::vector<int>{4}));
  EXPECT_EQ(chain.vals_i("k"), (std::vector<int>{1, 2}));
  EXPECT_EQ(chain.dims_i("k"), (dims_t{2}));
  EXPECT_TRUE(chain.contains_i("k"));
  // r is real in the first context, so its integer form in the second is
  // the one vals_i finds.
  EXPECT_TRUE(chain.contains_i("r"));
  EXPECT_EQ(chain.vals_i("r"), (std::vector<int>{7}));
  EXPECT_EQ(chain.vals_r("r"), (std::vector<double>{2.5}));
  std::vector<std::string> names;
  chain.names_i(names);
  EXPECT_EQ(names, (std::vector<std::string>{"n", "k", "n", "r"}));
}

TEST(ChainedVarContext, ValidateDimsChecksTheChain) {
  const array_var_context first({"x"}, {1, 2}, {{2}});
  const velk::io::empty_var_context second;
  const chained_var_context chain(first, second);
  EXPECT_NO_THROW(chain.validate_dims("parameter initialization", "x",
                                      "double", {2}));
  std::string what;
  try {
    // No shortcut for size zero, unlike the array context itself.
    chain.validate_dims("parameter initialization", "y", "double", {0});
  } catch (const std::runtime_error& e) {
    // If nothing is thrown, what stays empty and the comparison below fails.
    what = e.what();
  }
  EXPECT_EQ(what,
            "variable does not exist; processing stage=parameter "
            "initialization; variable name=y; base type=double");
}

}  // namespace
