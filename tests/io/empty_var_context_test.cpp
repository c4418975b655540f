/*
 * Pins down a context without variables: lookups report absence, value and dimension queries
 * return empty vectors, and validating a declaration throws whatever its shape.
 */
#include <velk/io/empty_var_context.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(EmptyVarContext, HoldsNothing) {
  const velk::io::empty_var_context context;
  EXPECT_FALSE(context.contains_r("x"));
  EXPECT_FALSE(context.contains_i("x"));
  EXPECT_TRUE(context.vals_r("x").empty());
  EXPECT_TRUE(context.vals_c("x").empty());
  EXPECT_TRUE(context.dims_r("x").empty());
  EXPECT_TRUE(context.vals_i("x").empty());
  EXPECT_TRUE(context.dims_i("x").empty());
  // The stale entry shows that the name list is replaced; a call that simply added nothing would
  // leave one element behind.
  std::vector<std::string> names = {"stale"};
  context.names_r(names);
  EXPECT_TRUE(names.empty());
  names = {"stale"};
  context.names_i(names);
  EXPECT_TRUE(names.empty());
}

TEST(EmptyVarContext, ValidateDimsFailsEvenForSizeZero) {
  const velk::io::empty_var_context context;
  // A scalar, a zero-length vector and a 3 by 0 matrix. The last two hold no values, yet the
  // variable must still exist.
  const std::vector<std::vector<std::size_t>> declared = {{}, {0}, {3, 0}};
  for (const auto& dims : declared) {
    std::string what;
    try {
      context.validate_dims("data initialization", "x", "int", dims);
    } catch (const std::runtime_error& e) {
      what = e.what();
    }
    EXPECT_EQ(what,
              "variable does not exist; processing stage=data "
              "initialization; variable name=x; base type=int")
        << "declared " << dims.size() << " dims";
  }
}

}  // namespace
