/*
 * Fixes the exact error text that json_data gives for input it refuses. Syntax errors carry a byte
 * offset and are built with parse_error; content errors, for well-formed JSON that does not
 * describe usable variables, name the variable instead. Both tables run through expect_errors,
 * which parses each text by constructing a json_data and demands a json_error. A change of wording
 * or offset in the reader therefore shows up here.
 */
#include <velk/json/json_data.hpp>
#include <velk/json/json_error.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct error_case {
  std::string label;
  std::string json;
  std::string message;
};

// Builds the full message around a reason. The offset counts bytes from 0, so an error at the very
// first character has offset 0.
std::string parse_error(std::size_t offset, const std::string& text) {
  return "Error in JSON parsing \nat offset " + std::to_string(offset)
         + ": \n" + text + "\n";
}

// Counterpart of the string constructor that repeats a single character, for pieces of several
// characters such as an object opening.
std::string repeat(const std::string& text, std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out += text;
  return out;
}

// Keeps going after a failing row, so one run reports all rows that differ, each by its label.
void expect_errors(const std::vector<error_case>& table) {
  for (const auto& row : table) {
    std::istringstream in(row.json);
    try {
      // Construction alone has to throw; the object is never queried.
      velk::json::json_data data(in);
      ADD_FAILURE() << row.label << ": no error";
    } catch (const velk::json::json_error& e) {
      // Handlers are tried in order, so the specific type stands before the general one. Another
      // exception type counts as a failure even if its text would match.
      EXPECT_EQ(row.message, e.what()) << row.label;
    } catch (const std::exception& e) {
      ADD_FAILURE() << row.label << ": not a json_error: " << e.what();
    }
  }
}

TEST(JsonDataErrors, Syntax) {
  // For a root that is neither object nor array. The offset depends on the kind of value: a number
  // is reported at its start, 2 for '  3', but a string or literal after its end, 5 for '"abc"'.
  const std::string refused = "expecting start of object ({) or array ([)";
  // This text and the next are also what a numeral with leftovers gets: the reader accepts the
  // part that is a number and then misses the comma. In '{"a": 01}' the 0 is complete and the 1 at
  // offset 7 is the surprise.
  const std::string object_comma = "Missing a comma or '}' after an object member.";
  const std::string array_comma =
      "Missing a comma or ']' after an array element or found a zero padded "
      "number.";
  // The root object is level 1, so 1000 brackets inside it reach level 1001. After the 6 bytes of
  // the opening, the 1000th bracket is at offset 1005 and the error is reported just behind it, at
  // 1006. With objects, the 1000th brace is at 7 + 999 * 6 = 6001, which gives 6002.
  const std::string deep = "arrays and objects nested more than 1000 levels deep";
  // Range errors point at the start of the number, while leftovers such as a second point or
  // exponent are reported where they stand. The range check comes before the root check: 1.8e308
  // alone is too big, whereas 5 alone is refused as a root. Members whose name starts with an
  // underscore are skipped, but their syntax and depth are still checked. The text with a zero
  // byte has an explicit length of 17, or the second object would be lost.
  expect_errors({
      {"empty input", "", parse_error(0, "The document is empty.")},
      {"blanks and line breaks only", " \r\n\t\n",
       parse_error(5, "The document is empty.")},
      {"root number", "5", parse_error(0, refused)},
      {"root number after blanks", "  3", parse_error(2, refused)},
      {"root string, offset after it", "\"abc\"", parse_error(5, refused)},
      {"root null, offset after it", "null", parse_error(4, refused)},
      {"root boolean", " true", parse_error(5, refused)},
      {"second root value", "{} {}",
       parse_error(3, "The document root must not be followed by other values.")},
      {"zero byte after the root", std::string("{\"a\": 1}\0{\"b\": 2}", 17),
       parse_error(8, "The document root must not be followed by other values.")},
      {"trailing comma in object", R"({"a": 1,})",
       parse_error(8, "Missing a name for object member.")},
      {"single quotes", "{'a': 1}",
       parse_error(1, "Missing a name for object member.")},
      {"missing colon", R"({"a" 1})",
       parse_error(5, "Missing a colon after a name of object member.")},
      {"comment", R"({"a": 1 /* c */})",
       parse_error(8, "Missing a comma or '}' after an object member.")},
      {"zero padded number in object", R"({"a": 01})",
       parse_error(7, "Missing a comma or '}' after an object member.")},
      {"zero padded number in array", R"({"a": [01]})",
       parse_error(8, "Missing a comma or ']' after an array element or found "
                      "a zero padded number.")},
      {"missing comma in array", R"({"a": [1 2]})",
       parse_error(9, "Missing a comma or ']' after an array element or found "
                      "a zero padded number.")},
      {"trailing comma in array", R"({"a": [1,]})",
       parse_error(9, "Invalid value.")},
      {"lower-case nan", R"({"a": nan})", parse_error(7, "Invalid value.")},
      {"lower-case inf", R"({"a": inf})", parse_error(6, "Invalid value.")},
      {"Infinity cut short", R"({"a": Infinit})",
       parse_error(13, "Invalid value.")},
      {"minus alone", R"({"a": -})", parse_error(7, "Invalid value.")},
      {"NaN with a fraction", R"({"a": [NaN.5]})", parse_error(10, array_comma)},
      {"Infinity with a fraction", R"({"a": Infinity.25})",
       parse_error(14, object_comma)},
      {"NaN with an exponent", R"({"a": NaNe300})", parse_error(9, object_comma)},
      {"NaN with a fraction and an exponent", R"({"a": NaN.0e300})",
       parse_error(9, object_comma)},
      {"-Inf with an exponent", R"({"a": [1, -InfE2]})",
       parse_error(14, array_comma)},
      {"bad hex digit", R"({"a": "\u12G4"})",
       parse_error(7, "Incorrect hex digit after \\u escape in string.")},
      {"lone high surrogate", R"({"a": "\uD800x"})",
       parse_error(7, "The surrogate pair in string is invalid.")},
      {"bad escape", R"({"a": "\x"})",
       parse_error(7, "Invalid escape character in string.")},
      {"unterminated string", R"({"a": "abc)",
       parse_error(10, "Missing a closing quotation mark in string.")},
      {"invalid UTF-8 byte in a string", "{\"a\": \"\xff\"}",
       parse_error(7, "Invalid encoding in string.")},
      {"overlong UTF-8 in a name", "{\"\xc0\xaf\": 1}",
       parse_error(2, "Invalid encoding in string.")},
      {"truncated UTF-8 sequence", "{\"a\": \"\xc3\"}",
       parse_error(7, "Invalid encoding in string.")},
      // What follows a decimal numeral is read as it stands, whatever the
      // reader is shown for the numeral itself.
      {"e after an exponent", R"({"a": 1e4E})",
       parse_error(9, object_comma)},
      {"second exponent in an array", R"({"a": [2.5e1e3]})",
       parse_error(12, array_comma)},
      {"second point", R"({"a": [1.5.2]})",
       parse_error(10, array_comma)},
      {"sign after a fraction", R"({"a": [0.25-1]})",
       parse_error(11, array_comma)},
      {"exponent beyond double", R"({"a": 1e400})",
       parse_error(6, "Number too big to be stored in double.")},
      {"integer digits beyond double", "{\"a\": [" + std::string(400, '9') + "]}",
       parse_error(7, "Number too big to be stored in double.")},
      {"decimal just beyond double", R"({"a": [1, 1.8e308]})",
       parse_error(10, "Number too big to be stored in double.")},
      {"negative decimal beyond double", R"({"a": -2e308})",
       parse_error(6, "Number too big to be stored in double.")},
      {"rounds up past the largest double", R"({"a": 1.7976931348623159e308})",
       parse_error(6, "Number too big to be stored in double.")},
      {"root number beyond double", "1.8e308",
       parse_error(0, "Number too big to be stored in double.")},
      {"digits times exponent beyond double", R"({"a": [23372036851e300]})",
       parse_error(7, "Number too big to be stored in double.")},
      {"number cut short by a sign", R"({"a": [1.5-3]})",
       parse_error(10, array_comma)},
      {"missing fraction", R"({"a": 1.})",
       parse_error(8, "Missing fraction part in number.")},
      {"missing exponent", R"({"a": 1e+})",
       parse_error(9, "Missing exponent in number.")},
      {"syntax error inside a skipped member", R"({"_a": [1, }})",
       parse_error(11, "Invalid value.")},
      {"1001 levels of nesting",
       "{\"a\": " + std::string(1000, '[') + std::string(1000, ']') + "}",
       parse_error(1006, deep)},
      {"two million brackets do not overflow the stack",
       "{\"a\": " + std::string(2000000, '['), parse_error(1006, deep)},
      {"objects nested deep inside a skipped member",
       "{\"_a\": " + repeat("{\"k\": ", 1000), parse_error(6002, deep)},
  });
}

// These texts are valid JSON, so the messages have no offset. Members of tuples are named by their
// path, for example t.a or a.x.
TEST(JsonDataErrors, Content) {
  // Rows of unequal length are non-rectangular, as in [[1,2],[3]], while values at unequal depth
  // are ill-formed, as in [1,[2]]. An empty first row followed by a filled one also counts as
  // ill-formed. In arrays of tuples the first element sets the shape, so order matters: a member
  // going from 1 to [1, 2] is a size mismatch, and one going from [1] to 2 is an ill-formed array.
  // A name may not come back at the top level, even with a value of another kind.
  expect_errors({
      {"root array", "[1, 2]", "Expecting JSON object, found array."},
      {"null", R"({"x": null})", "Variable: x, error: null values not allowed."},
      {"null in a tuple", R"({"t": {"a": [1, null]}})",
       "Variable: t.a, error: null values not allowed."},
      {"boolean", R"({"x": [1, true]})",
       "Variable: x, error: boolean values not allowed."},
      {"false", R"({"x": false})",
       "Variable: x, error: boolean values not allowed."},
      {"lower-case inf string", R"({"x": "inf"})",
       "Variable: x, error: string values not allowed."},
      {"signed +Inf string", R"({"x": "+Inf"})",
       "Variable: x, error: string values not allowed."},
      {"nan string", R"({"x": [1, "nan"]})",
       "Variable: x, error: string values not allowed."},
      {"other string", R"({"x": "3"})",
       "Variable: x, error: string values not allowed."},
      {"NaN string cut by an escaped zero", R"({"x": "NaN\u0000"})",
       "Variable: x, error: string values not allowed."},
      {"redefined variable", R"({"a": 1, "b": 2, "a": 2})",
       "Attempt to redefine variable: a."},
      {"redefined tuple", R"({"t": {"x": 1}, "t": 2})",
       "Attempt to redefine variable: t."},
      {"short second row", R"({"m": [[1,2],[3]]})",
       "Variable: m, error: non-rectangular array."},
      {"long second row", R"({"m": [[1],[2,3]]})",
       "Variable: m, error: non-rectangular array."},
      {"ragged innermost level of 3-D", R"({"m": [[[1,2],[3,4]],[[5,6],[7]]]})",
       "Variable: m, error: non-rectangular array."},
      {"ragged middle level of 3-D", R"({"m": [[[1],[2]],[[3]]]})",
       "Variable: m, error: non-rectangular array."},
      {"empty row first", R"({"m": [[],[1,2]]})",
       "Variable: m, error: ill-formed array."},
      {"number then array", R"({"m": [1,[2]]})",
       "Variable: m, error: ill-formed array."},
      {"array then number", R"({"m": [[1],2]})",
       "Variable: m, error: ill-formed array."},
      {"numbers at two depths with a fitting count", R"({"m": [[2],[[1]]]})",
       "Variable: m, error: ill-formed array."},
      {"array in a tuple position", R"({"a": [{"t": {"y": 1}}, {"t": [1]}]})",
       "Variable a.t, ill-formed tuple."},
      {"element with more members", R"({"a": [{"x": 1}, {"x": 1, "y": 2}]})",
       "Variable a: size mismatch between tuple elements."},
      {"element with fewer members", R"({"a": [{"x": 1, "y": 2}, {"x": 1}]})",
       "Variable a: size mismatch between tuple elements."},
      {"member grows to an array", R"({"a": [{"x": 1}, {"x": [1, 2]}]})",
       "Variable a.x: size mismatch between tuple elements."},
      {"member array of other length", R"({"a": [{"x": [1, 2]}, {"x": [3]}]})",
       "Variable: a.x, error: non-rectangular array."},
      {"member becomes a one-element array", R"({"a": [{"x": 2}, {"x": [1]}]})",
       "Variable a.x: size mismatch between tuple elements."},
      {"member becomes a scalar", R"({"a": [{"x": [1]}, {"x": 2}]})",
       "Variable: a.x, error: ill-formed array."},
      {"elements with other member names", R"({"a": [{"x": 1}, {"y": 2}]})",
       "Variable a.x: size mismatch between tuple elements."},
      {"member twice in one element", R"({"a": [{"x": 1, "y": 2}, {"x": 3, "x": 4}]})",
       "Variable a.x: size mismatch between tuple elements."},
      {"member twice in a tuple", R"({"t": {"x": 1, "x": 2}})",
       "Variable t.x, not array of tuples."},
      {"empty object as element", R"({"a": [{}]})",
       "Variable , ill-formed array."},
      {"early end closes an array past its depth", R"({"a": [{"b": [[{}]]}]})",
       "Variable a, ill-formed array."},
  });
}

}  // namespace
