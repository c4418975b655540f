/*
 * Queries a json_data built from short JSON texts and compares its answers with literal values:
 * name lists, presence, real, integer and complex values, dimensions and the verdicts of
 * validate_dims. Texts go through read(), and the resulting object is const, so the queries cannot
 * depend on earlier ones changing it. The two larger tests loop over tables whose row label is
 * streamed into a failure. Error texts are compared in full, so a change of wording or punctuation
 * in the reader breaks rows here.
 */
#include <velk/json/json_data.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The stream dies when this returns, so the object must have taken in everything during
// construction.
velk::json::json_data read(const std::string& json) {
  std::istringstream in(json);
  return velk::json::json_data(in);
}

TEST(JsonDataQueries, IntegerVariablesReadAsReal) {
  const auto data = read(R"({"y": [1.5, 2.5], "N": 3, "m": [[1,2],[3,4]]})");
  // The leftover entry proves that names_r replaces the vector's contents; appending would give
  // "stale", "y" and fail.
  std::vector<std::string> names = {"stale"};
  data.names_r(names);
  EXPECT_EQ(std::vector<std::string>({"y"}), names);
  names = {"stale"};
  data.names_i(names);
  EXPECT_EQ(std::vector<std::string>({"N", "m"}), names);

  // N is missing from names_r yet contains_r accepts it: the name lists split the variables by
  // type, while the real queries also serve integers.
  EXPECT_TRUE(data.contains_r("N"));
  EXPECT_TRUE(data.contains_i("N"));
  EXPECT_EQ(std::vector<double>({3}), data.vals_r("N"));
  // Storage runs with the first index fastest, so the rows [1,2] and [3,4] come back column by
  // column as 1, 3, 2, 4.
  EXPECT_EQ(std::vector<double>({1, 3, 2, 4}), data.vals_r("m"));
  EXPECT_EQ(std::vector<std::size_t>({2, 2}), data.dims_r("m"));
  // A scalar has no dimensions, the same answer an absent name gets below; only the contains
  // queries tell the two apart.
  EXPECT_TRUE(data.dims_r("N").empty());

  EXPECT_TRUE(data.contains_r("y"));
  EXPECT_FALSE(data.contains_i("y"));
  // A real variable is not truncated to integers: the integer queries answer as if it did not
  // exist.
  EXPECT_TRUE(data.vals_i("y").empty());
  EXPECT_TRUE(data.dims_i("y").empty());
  EXPECT_EQ(std::vector<std::size_t>({2}), data.dims_r("y"));

  // Lookup is exact, so a name differing in case or a path into a plain array finds nothing, and
  // the queries return empty results instead of throwing.
  for (const std::string absent : {"q", "Y", "y.x", ""}) {
    EXPECT_FALSE(data.contains_r(absent)) << absent;
    EXPECT_FALSE(data.contains_i(absent)) << absent;
    EXPECT_TRUE(data.vals_r(absent).empty()) << absent;
    EXPECT_TRUE(data.vals_i(absent).empty()) << absent;
    EXPECT_TRUE(data.vals_c(absent).empty()) << absent;
    EXPECT_TRUE(data.dims_r(absent).empty()) << absent;
    EXPECT_TRUE(data.dims_i(absent).empty()) << absent;
  }
}

TEST(JsonDataQueries, EveryQueryReturnsACopy) {
  const auto data = read(R"({"y": [1.5, 2.5]})");
  std::vector<double> values = data.vals_r("y");
  values[0] = 99;
  EXPECT_EQ(1.5, data.vals_r("y")[0]);
}

struct complex_case {
  std::string label;
  std::string json;  // one variable z
  std::vector<std::complex<double>> expected;
};

TEST(JsonDataQueries, ComplexPairsFromTheLastDimension) {
  using c = std::complex<double>;
  // With a last dimension of 2, first-index-fastest storage puts all real parts in the first half
  // and all imaginary parts in the second. Dims (2,2,2) store 1,5,3,7,2,6,4,8, so value k pairs
  // with value k+4, giving (1,2), (5,6), (3,4), (7,8). A one-dimensional array pairs neighbours
  // instead, and an odd last value is dropped.
  const std::vector<complex_case> table = {
      {"dims (3,2)", R"({"z": [[1,4],[2,5],[3,6]]})", {c(1, 4), c(2, 5), c(3, 6)}},
      {"dims (2)", R"({"z": [1, 2]})", {c(1, 2)}},
      {"dims (1,2)", R"({"z": [[1.5, -2]]})", {c(1.5, -2)}},
      {"dims (2,2,2) pairs each [i][j][0] with [i][j][1]",
       R"({"z": [[[1,2],[3,4]],[[5,6],[7,8]]]})",
       {c(1, 2), c(5, 6), c(3, 4), c(7, 8)}},
      {"integer variable", R"({"z": [3, 4]})", {c(3, 4)}},
      {"odd count in one dimension", R"({"z": [1, 2, 3]})", {c(1, 2)}},
      {"scalar", R"({"z": 5})", {}},
      {"empty", R"({"z": [[], []]})", {}},
      // A last dimension of 1 would pair each value with one past the end.
      {"dims (2,1) cannot be paired", R"({"z": [[1], [2]]})", {}},
      {"dims (4,1) cannot be paired", R"({"z": [[1], [2], [3], [4.5]]})", {}},
  };
  for (const auto& row : table) {
    const auto data = read(row.json);
    EXPECT_EQ(row.expected, data.vals_c("z")) << row.label;
  }
}

struct dims_case {
  std::string label;
  std::string name, base_type;
  std::vector<std::size_t> declared;
  std::string message;  // empty: passes
};

TEST(JsonDataQueries, ValidateDimsChecksDimsBeforeType) {
  const auto data = read(
      R"({"N": 3, "y": [1.5, 2.5], "m": [[1,2,3],[4,5,6]], "e": [], "s": 2.5})");
  const std::string at = "; processing stage=data initialization; variable name=";
  const std::string count = "mismatch in number dimensions declared and found in context" + at;
  const std::string dim = "mismatch in dimension declared and found in context" + at;
  // Rows pin the order of checks: number of dimensions, then sizes from position 0, then existence
  // and type. Absent q declared (3) therefore reports a count mismatch, and only as a scalar "does
  // not exist". A declared zero dimension passes even for an absent or real variable. It must be
  // found by looking at the dimensions, because 2^32 times 2^32 wraps to 0 in 64 bits.
  const std::vector<dims_case> table = {
      {"int scalar as int", "N", "int", {}, ""},
      {"int scalar as real", "N", "double", {}, ""},
      {"real array", "y", "double", {2}, ""},
      {"real array as int", "y", "int", {2},
       "int variable contained non-int values" + at + "y; base type=int"},
      {"dims come before the type", "y", "int", {3},
       dim + "y; position=0; dims declared=(3); dims found=(2)"},
      {"int matrix", "m", "int", {2, 3}, ""},
      {"matrix transposed", "m", "int", {3, 2},
       dim + "m; position=0; dims declared=(3,2); dims found=(2,3)"},
      {"matrix second dim", "m", "double", {2, 4},
       dim + "m; position=1; dims declared=(2,4); dims found=(2,3)"},
      {"matrix as vector", "m", "int", {6},
       count + "m; dims declared=(6); dims found=(2,3)"},
      {"matrix as scalar", "m", "int", {},
       count + "m; dims declared=(); dims found=(2,3)"},
      {"scalar as one-element array", "N", "int", {1},
       count + "N; dims declared=(1); dims found=()"},
      {"absent, declared (3)", "q", "double", {3},
       count + "q; dims declared=(3); dims found=()"},
      {"absent scalar", "q", "double", {},
       "variable does not exist" + at + "q; base type=double"},
      {"absent int scalar", "q", "int", {},
       "variable does not exist" + at + "q; base type=int"},
      {"absent, declared (0)", "q", "int", {0}, ""},
      {"absent, declared (2,0)", "q", "double", {2, 0}, ""},
      {"declared size beyond 64 bits is not zero", "q", "double",
       {std::size_t(1) << 32, std::size_t(1) << 32},
       count + "q; dims declared=(4294967296,4294967296); dims found=()"},
      {"found (0), declared (3,0)", "e", "double", {3, 0}, ""},
      {"found (0), declared (0) as int", "e", "int", {0}, ""},
      {"found (0), declared scalar", "e", "int", {},
       count + "e; dims declared=(); dims found=(0)"},
      {"real scalar, declared (0)", "s", "int", {0}, ""},
      {"real scalar as int", "s", "int", {},
       "int variable contained non-int values" + at + "s; base type=int"},
  };
  for (const auto& row : table) {
    try {
      data.validate_dims("data initialization", row.name, row.base_type,
                         row.declared);
      // Reached only when nothing was thrown: rows with an empty message pass, others fail showing
      // the message that was due.
      EXPECT_EQ("", row.message) << row.label << ": passed";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(row.message, e.what()) << row.label;
    }
  }
}

}  // namespace
