/*
 * Parses JSON texts and checks which variables come out, with what type, dimensions and value
 * order. Most cases are table rows that expect_context reads and compares as a complete picture,
 * from the name lists down to the single values. Separate tests cover members skipped on request,
 * deep nesting and the conversion from document offset to storage position. The last one ties the
 * two sides together by checking the reader's own reordering against that conversion.
 */
#include <velk/json/json_data.hpp>
#include <velk/json/json_error.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so rows using it have to be compared through expect_values.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Values are doubles for both types, which loses nothing since a double holds any 32-bit int
// exactly. They are listed in the order vals_r returns them, which for plain arrays of two or more
// dimensions differs from the order in the text.
struct expected_var {
  std::string name;
  bool is_int;
  std::vector<double> values;
  std::vector<std::size_t> dims;
};

// The variables of a row may be listed in any order, because expect_context sorts the wanted
// names.
struct read_case {
  std::string label;
  std::string json;
  std::vector<expected_var> vars;  // every variable the context holds
};

// Equal values, NaN equal to NaN, infinities by sign.
void expect_values(const std::string& label, const std::vector<double>& want,
                   const std::vector<double>& got) {
  // A size mismatch must end this function, or the loop could index past the end of got. It
  // returns only to the caller, which goes on with its other checks.
  ASSERT_EQ(want.size(), got.size()) << label;
  for (std::size_t k = 0; k < want.size(); ++k) {
    // Equality would fail for two NaNs, hence the separate branch. Equality also treats 0.0 and
    // -0.0 as the same, so the sign of a zero is not compared.
    if (std::isnan(want[k]))
      EXPECT_TRUE(std::isnan(got[k])) << label << " [" << k << "]";
    else
      EXPECT_EQ(want[k], got[k]) << label << " [" << k << "]";
  }
}

// Reads one row and checks it in two passes: the name lists first, which catch variables that are
// missing, extra or of the wrong type, then dimensions and values of each wanted variable.
void expect_context(const read_case& row) {
  // Puts the row's label on failures of the name comparisons, which stream no label of their own.
  SCOPED_TRACE(row.label);
  std::istringstream in(row.json);
  const velk::json::json_data data(in);
  std::vector<std::string> want_r, want_i, got_r, got_i;
  for (const auto& var : row.vars) (var.is_int ? want_i : want_r).push_back(var.name);
  // Only the wanted names are sorted. The lists from the reader are compared as they come, so this
  // also checks that it returns names in byte order, such as "B" before "a".
  std::sort(want_r.begin(), want_r.end());
  std::sort(want_i.begin(), want_i.end());
  data.names_r(got_r);
  data.names_i(got_i);
  EXPECT_EQ(want_r, got_r);
  EXPECT_EQ(want_i, got_i);
  for (const auto& var : row.vars) {
    const std::string label = row.label + ": " + var.name;
    // A real variable must be refused by contains_i, while contains_r must accept both types.
    EXPECT_EQ(var.is_int, data.contains_i(var.name)) << label;
    EXPECT_TRUE(data.contains_r(var.name)) << label;
    EXPECT_EQ(var.dims, data.dims_r(var.name)) << label;
    expect_values(label, var.values, data.vals_r(var.name));
    // Integer variables are read a second time through the integer queries, which must agree with
    // the real ones.
    if (var.is_int) {
      EXPECT_EQ(var.dims, data.dims_i(var.name)) << label;
      const std::vector<int> ints = data.vals_i(var.name);
      // Widening the ints to double is exact and lets both passes share one comparison.
      expect_values(label + " as int", var.values,
                    std::vector<double>(ints.begin(), ints.end()));
    }
  }
}

// A variable is an integer only if all its numbers are written without fraction or exponent and
// fit 32 bits; a single exception turns the whole variable real, so 2147483648, 1.0 and 1e2 are
// real. An empty array counts as integer and keeps its shape, as in dims (2,0) for two empty rows.
// Element [i][j][k] of the 3-D row with dims (2,3,2) sits at i + 2*(j + 3*k): the 9 at [1][1][0]
// lands at position 3.
TEST(JsonDataRead, ShapesAndTypes) {
  // Expected numbers are the nearest doubles: 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and goes to the even one, 9007199254740992. Top-level names that start with an
  // underscore or digit, are empty, or contain a blank or hyphen drop the member with all it
  // holds, even nulls and strings of objects that would otherwise matter. The name with an escaped
  // zero must vanish too and not be cut to "a".
  const std::vector<read_case> table = {
      {"scalars", R"({"N": 3, "y": 2.5})",
       {{"N", true, {3}, {}}, {"y", false, {2.5}, {}}}},
      {"ints and reals in one array make it real", R"({"y": [1, 2.5]})",
       {{"y", false, {1, 2.5}, {2}}}},
      {"ints after the first real stay real", R"({"y": [1.5, 2, 3]})",
       {{"y", false, {1.5, 2, 3}, {3}}}},
      {"one element", R"({"x": [7]})", {{"x", true, {7}, {1}}}},
      {"empty array", R"({"x": []})", {{"x", true, {}, {0}}}},
      {"array of one empty array", R"({"x": [[]]})",
       {{"x", true, {}, {1, 0}}}},
      {"two empty rows", R"({"x": [[], []]})", {{"x", true, {}, {2, 0}}}},
      {"2-D is stored first index fastest", R"({"m": [[1,2,3],[4,5,6]]})",
       {{"m", true, {1, 4, 2, 5, 3, 6}, {2, 3}}}},
      {"2-D real", R"({"r": [[1.5, 2], [3, 4]]})",
       {{"r", false, {1.5, 3, 2, 4}, {2, 2}}}},
      {"2-D real from a late real", R"({"r": [[1, 2], [3, 4.5]]})",
       {{"r", false, {1, 3, 2, 4.5}, {2, 2}}}},
      {"3-D", R"({"a": [[[1,2],[3,4],[5,6]],[[7,8],[9,10],[11,12]]]})",
       {{"a", true, {1, 7, 3, 9, 5, 11, 2, 8, 4, 10, 6, 12}, {2, 3, 2}}}},
      {"3-D with an empty level", R"({"a": [[[], []], [[], []]]})",
       {{"a", true, {}, {2, 2, 0}}}},
      {"32-bit limits",
       R"({"a": 2147483647, "b": -2147483648, "c": 2147483648, "d": -2147483649})",
       {{"a", true, {2147483647}, {}},
        {"b", true, {-2147483648.0}, {}},
        {"c", false, {2147483648.0}, {}},
        {"d", false, {-2147483649.0}, {}}}},
      {"unsigned above INT_MAX promotes the earlier ints",
       R"({"x": [1, 2, 3000000000]})",
       {{"x", false, {1, 2, 3000000000.0}, {3}}}},
      {"64-bit integer rounds to the nearest double",
       R"({"x": 9007199254740993, "y": -9007199254740993})",
       {{"x", false, {9007199254740992.0}, {}},
        {"y", false, {-9007199254740992.0}, {}}}},
      {"integers beyond 64 bits", R"({"x": 18446744073709551615, "y": 18446744073709551616})",
       {{"x", false, {18446744073709551615.0}, {}},
        {"y", false, {18446744073709551616.0}, {}}}},
      {"fraction or exponent is real", R"({"x": 1.0, "y": 1e2, "z": -0.0})",
       {{"x", false, {1}, {}}, {"y", false, {100}, {}}, {"z", false, {-0.0}, {}}}},
      {"correctly rounded decimals",
       R"({"a": 0.1, "b": 2.2250738585072011e-308, "c": 1.7976931348623157e308, "d": 4.9e-324})",
       {{"a", false, {0.1}, {}},
        {"b", false, {2.2250738585072011e-308}, {}},
        {"c", false, {1.7976931348623157e308}, {}},
        {"d", false, {4.9e-324}, {}}}},
      {"underflow gives zero", R"({"x": 1e-400})", {{"x", false, {0.0}, {}}}},
      // RapidJSON's own conversion returns garbage or reads outside its
      // tables for each of these.
      {"zeros with many decimals or a large exponent",
       R"({"x": [0.000000000000000000000000000, 0e40, -0.0E+300, 0.0e-400]})",
       {{"x", false, {0.0, 0.0, -0.0, 0.0}, {4}}}},
      {"just below the double range",
       R"({"x": [1.2345678901234567e-340, 0.0000000000000001e-324, 8e-324]})",
       {{"x", false, {0.0, 0.0, 1e-323}, {3}}}},
      {"21 digits after 2^64 - 1",
       R"({"x": [184467440737095516156, 18446744073709551615.5, -1.84467440737095516155e5]})",
       {{"x", false, {1.8446744073709552e20, 18446744073709551616.0,
                      -184467.44073709551}, {3}}}},
      {"long mantissa", "{\"x\": 0.3" + std::string(700, '0') + "1}",
       {{"x", false, {0.3}, {}}}},
      {"bare non-finite tokens",
       R"({"a": NaN, "b": Inf, "c": -Inf, "d": Infinity, "e": -Infinity, "f": -NaN})",
       {{"a", false, {nan}, {}}, {"b", false, {inf}, {}},
        {"c", false, {-inf}, {}}, {"d", false, {inf}, {}},
        {"e", false, {-inf}, {}}, {"f", false, {nan}, {}}}},
      {"non-finite strings",
       R"({"a": "NaN", "b": "Inf", "c": "-Inf", "d": "Infinity", "e": "-Infinity"})",
       {{"a", false, {nan}, {}}, {"b", false, {inf}, {}},
        {"c", false, {-inf}, {}}, {"d", false, {inf}, {}},
        {"e", false, {-inf}, {}}}},
      {"NaN string makes an int array real", R"({"x": [1, "NaN"]})",
       {{"x", false, {1, nan}, {2}}}},
      {"bare tokens in a 2-D array", R"({"x": [[Infinity, 1], [2, NaN]]})",
       {{"x", false, {inf, 2, 1, nan}, {2, 2}}}},
      {"names that spell a token and go on",
       R"({"Inf": -Inf, "t": {"NaN.e": NaN , "Inference": Infinity, "a\"Inf.": 2e1}})",
       {{"Inf", false, {-inf}, {}}, {"t.NaN.e", false, {nan}, {}},
        {"t.Inference", false, {inf}, {}}, {"t.a\"Inf.", false, {20}, {}}}},
      {"members that are not variable names are skipped whole",
       R"({"_a": [null, true, "s", {"b": 1}], "1x": 1, "a-b": {"c": null},
           "": 2, "ok": 1, "x y": [[1], 2]})",
       {{"ok", true, {1}, {}}}},
      {"empty objects inside a skipped member hide what follows them",
       R"({"_a": {"e": {}, "f": null, "g": [{}], "h": 1}, "ok": 2})",
       {{"ok", true, {2}, {}}}},
      {"empty root", "{}", {}},
      {"names in byte order", R"({"b": 1.5, "B": 2.5, "a": 0.5})",
       {{"B", false, {2.5}, {}}, {"a", false, {0.5}, {}},
        {"b", false, {1.5}, {}}}},
      {"whitespace of every kind", " \t\r\n{ \"a\" :\t[ 1 ,\r\n2 ] }\r\n ",
       {{"a", true, {1, 2}, {2}}}},
      {"escaped zero keeps the rest of the name", R"({"a\u0000b": 1, "c": 2})",
       {{"c", true, {2}, {}}}},
  };
  // A text the reader refuses throws out of this loop, so the rows after it do not run.
  for (const auto& row : table) expect_context(row);
}

// Objects become tuples whose members are stored under dotted names; the object itself leaves no
// variable. In an array of tuples each member is gathered over the elements, and the array's
// dimensions come before the member's own.
TEST(JsonDataRead, Tuples) {
  // Values gathered from an array of tuples stay in document order: x in [{"x": [1,2]}, {"x":
  // [3,4]}] has dims (2,2) and is stored 1, 2, 3, 4. A plain matrix is reordered even inside a
  // tuple, so t.w holds 1, 3, 2, 4. The type is settled over all elements, so a later 2.5 turns
  // the integers already stored into reals.
  const std::vector<read_case> table = {
      {"empty tuple stores nothing", R"({"t": {}, "u": 1})",
       {{"u", true, {1}, {}}}},
      {"empty tuple member keeps its siblings in the tuple",
       R"({"t": {"e": {}, "f": 1, "u": {"g": {}}, "h": [2.5]}})",
       {{"t.f", true, {1}, {}}, {"t.h", false, {2.5}, {1}}}},
      {"empty tuple member in an array of tuples",
       R"({"a": [{"e": {}, "x": 1}, {"e": {}, "x": 2}]})",
       {{"a.x", true, {1, 2}, {2}}}},
      {"tuple members", R"({"t": {"1": 2, "2": [1.5, 2]}})",
       {{"t.1", true, {2}, {}}, {"t.2", false, {1.5, 2}, {2}}}},
      {"inner names are kept unchanged", R"({"t": {"a b": 1, "_c": 2}})",
       {{"t.a b", true, {1}, {}}, {"t._c", true, {2}, {}}}},
      {"nested tuple", R"({"t": {"u": {"v": 1}, "w": [[1,2],[3,4]]}, "z": 3})",
       {{"t.u.v", true, {1}, {}}, {"t.w", true, {1, 3, 2, 4}, {2, 2}},
        {"z", true, {3}, {}}}},
      {"array of tuples",
       R"({"a": [{"x": 1, "y": 2.5}, {"x": 3, "y": 4}]})",
       {{"a.x", true, {1, 3}, {2}}, {"a.y", false, {2.5, 4}, {2}}}},
      {"one element", R"({"a": [{"x": 1}]})", {{"a.x", true, {1}, {1}}}},
      {"array members come element after element",
       R"({"a": [{"x": [1,2]}, {"x": [3,4]}], "b": 0})",
       {{"a.x", true, {1, 2, 3, 4}, {2, 2}}, {"b", true, {0}, {}}}},
      {"stored ints turn real with a later real",
       R"({"a": [{"x": 1}, {"x": 2.5}, {"x": 3}]})",
       {{"a.x", false, {1, 2.5, 3}, {3}}}},
      {"2-D array of tuples",
       R"({"a": [[{"x": 1}, {"x": 2}], [{"x": 3}, {"x": 4}]]})",
       {{"a.x", true, {1, 2, 3, 4}, {2, 2}}}},
      {"tuple inside an array of tuples",
       R"({"a": [{"t": {"y": 1}}, {"t": {"y": 2}}]})",
       {{"a.t.y", true, {1, 2}, {2}}}},
      {"array of tuples inside a tuple",
       R"({"t": {"a": [{"x": 1}, {"x": 2}]}})",
       {{"t.a.x", true, {1, 2}, {2}}}},
      {"scalars beside the objects are not stored",
       R"({"a": [{"x": 1}, 5]})", {{"a.x", true, {1}, {1}}}},
  };
  for (const auto& row : table) expect_context(row);
}

// A member named to be skipped is left out whatever it holds, at the top
// level only; every other member reads as without the option.
TEST(JsonDataRead, SkippedMembersAreLeftUnread) {
  // Only names are compared here. They must be listed in byte order, since this test does not sort
  // them as expect_context does.
  struct skip_case {
    std::string label;
    std::string json;
    std::vector<std::string> skipped;
    std::vector<std::string> names_r;
    std::vector<std::string> names_i;
  };
  // The skipped members hold strings, nulls or booleans, which shows they are passed over and not
  // merely dropped after reading. Matching is against top-level names, so metric_type inside t
  // survives as t.metric_type.
  const std::vector<skip_case> table = {
      {"a saved metric file",
       R"({"stepsize" : 0.5, "metric_type" : "diag_e", "inv_metric" : [1, 2.5]})",
       {"metric_type"}, {"inv_metric", "stepsize"}, {}},
      {"whatever the member holds",
       R"({"t": {"a": "x"}, "u": [[null]], "v": true, "w": 3})",
       {"t", "u", "v"}, {}, {"w"}},
      {"a tuple member of that name is still read",
       R"({"t": {"metric_type": 2}})", {"metric_type"}, {}, {"t.metric_type"}},
      {"a skipped name that the file lacks", R"({"x": 1})", {"metric_type"},
       {}, {"x"}},
  };
  for (const auto& row : table) {
    std::istringstream in(row.json);
    const velk::json::json_data data(in, row.skipped);
    std::vector<std::string> names_r, names_i;
    data.names_r(names_r);
    data.names_i(names_i);
    EXPECT_EQ(row.names_r, names_r) << row.label;
    EXPECT_EQ(row.names_i, names_i) << row.label;
  }
  // Without the option the same metric file is refused, and a skipped
  // member's name is not taken for a variable defined twice.
  std::istringstream plain(table[0].json);
  // Reuses the text of the first row, so the skip list is the only difference between acceptance
  // and this error.
  try {
    velk::json::json_data data(plain);
    FAIL() << "string accepted";
  } catch (const velk::json::json_error& e) {
    EXPECT_STREQ("Variable: metric_type, error: string values not allowed.",
                 e.what());
  }
  std::istringstream twice(R"({"m": "a", "m": "b", "x": 1})");
  const velk::json::json_data data(twice, {"m"});
  // Finding x shows that parsing resumes correctly after both skipped members.
  EXPECT_EQ(std::vector<int>{1}, data.vals_i("x"));
}

TEST(JsonDataRead, NestingUpToTheLimitIsRead) {
  // The root object and 999 arrays: 1000 levels.
  std::istringstream in("{\"a\": " + std::string(999, '[')
                        + std::string(999, ']') + "}");
  const velk::json::json_data data(in);
  // Each of the 999 arrays adds a dimension. The outer 998 hold one element, and the innermost is
  // empty, hence the final 0.
  std::vector<std::size_t> dims(999, 1);
  dims.back() = 0;
  EXPECT_EQ(dims, data.dims_i("a"));
}

// The function takes an offset in document order, where the last index runs fastest, and returns
// the position in storage, where the first does. With dims (2,3,4), element [0][1][2] has offset
// 1*4 + 2 = 6 and goes to 0 + 2*(1 + 3*2) = 14.
TEST(JsonDataRead, ConvertOffsetMatchesIndexFormula) {
  const std::vector<std::size_t> dims = {2, 3, 4};
  std::size_t offset = 0;
  // The loops visit the elements in document order, so a counter raised once per innermost step is
  // the offset to convert.
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 4; ++k, ++offset)
        EXPECT_EQ(i + 2 * (j + 3 * k),
                  velk::json::json_data_handler::convert_offset_rtl_2_ltr(
                      "v", offset, dims))
            << i << "," << j << "," << k;
  // With one dimension both orders are the same, so the offset comes back unchanged.
  EXPECT_EQ(5u, velk::json::json_data_handler::convert_offset_rtl_2_ltr(
                    "v", 5, {7}));
  try {
    // The dims hold 2*3*4 = 24 elements, offsets 0 to 23, so 24 is the first one that must be
    // refused.
    velk::json::json_data_handler::convert_offset_rtl_2_ltr("v", 24, dims);
    FAIL() << "offset past the end accepted";
  } catch (const velk::json::json_error& e) {
    EXPECT_STREQ("Variable: v, ill-formed data.", e.what());
  }
}

// A 4-D array whose value is its position in the document: after reading,
// the value at each stored position must be the document position that
// convert_offset_rtl_2_ltr maps there.
TEST(JsonDataRead, FourDimensionalReorderAgreesWithConvertOffset) {
  // Four different sizes make swapped dimensions show up in the result, which equal sizes could
  // hide.
  const std::vector<std::size_t> dims = {2, 3, 4, 5};
  std::ostringstream json;
  // Serves as the next value to write and, after the loops, as the number of values, 120.
  std::size_t p = 0;
  json << "{\"a\": [";
  for (std::size_t i = 0; i < dims[0]; ++i) {
    // The comma goes before all elements but the first, here and in the inner loops, because JSON
    // allows none after the last.
    json << (i ? "," : "") << "[";
    for (std::size_t j = 0; j < dims[1]; ++j) {
      json << (j ? "," : "") << "[";
      for (std::size_t k = 0; k < dims[2]; ++k) {
        json << (k ? "," : "") << "[";
        for (std::size_t l = 0; l < dims[3]; ++l) json << (l ? "," : "") << p++;
        json << "]";
      }
      json << "]";
    }
    json << "]";
  }
  json << "]}";
  std::istringstream in(json.str());
  const velk::json::json_data data(in);
  ASSERT_EQ(dims, data.dims_i("a"));
  const std::vector<int> values = data.vals_i("a");
  // Must stop the test on a mismatch, since the loop below indexes values by converted offsets up
  // to p - 1.
  ASSERT_EQ(p, values.size());
  // The value written at document position q is q itself, so it names where it came from. Element
  // [0][0][0][1] has q = 1 and is expected at 2*3*4 = 24, so values[24] must be 1.
  for (std::size_t q = 0; q < p; ++q)
    EXPECT_EQ(static_cast<int>(q),
              values[velk::json::json_data_handler::convert_offset_rtl_2_ltr(
                  "a", q, dims)])
        << "document position " << q;
}

}  // namespace
