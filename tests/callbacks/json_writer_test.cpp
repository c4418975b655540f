/*
 * Pins the exact text that json_writer produces: record layout, value forms, string escaping,
 * number precision, and behaviour around stream ownership. Most tests build a json_fixture, drive
 * its writer through a sequence of begin_record, write and end_record calls, and compare the whole
 * stream with a literal, so a change of one space or newline shows up. Larger sets of inputs are
 * tables walked by a loop with a fresh fixture per entry. Separate tests cover flushing, files, a
 * null stream, moves and the lower-level calls that write a member piece by piece.
 */
#include <velk/callbacks/json_writer.hpp>

#include "counting_buffer.hpp"
#include "expect_harmless.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <Eigen/Dense>

#include <complex>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using stream_json = velk::callbacks::json_writer<std::ostream>;
using file_json = velk::callbacks::json_writer<std::ofstream>;
using velk::callbacks::structured_writer;

// A writer over a string stream it owns, and read access to the text.
struct json_fixture {
  // Declared before writer because members are initialised in declaration order and writer is
  // built from this pointer. The writer's unique_ptr deletes the stream, so text must not be used
  // once that writer or its successor is gone.
  std::ostringstream* text = new std::ostringstream;
  stream_json writer{std::unique_ptr<std::ostream>(text)};
  std::string str() const { return text->str(); }
};

// A top-level record starts with a newline, and members indent by two spaces per open record. The
// last member has no comma after it; its line ends when the record closes.
TEST(json_writer, lays_out_records_and_members) {
  json_fixture f;
  structured_writer& w = f.writer;
  w.begin_record();
  w.write("a", 1);
  w.begin_record("m");
  w.write("b", "x");
  w.end_record();
  w.end_record();
  EXPECT_EQ(
      "\n{\n"
      "  \"a\" : 1,\n"
      "  \"m\" : {\n"
      "    \"b\" : \"x\"\n"
      "  }\n"
      "}\n",
      f.str());
}

// With no members there is no blank line between the braces.
TEST(json_writer, empty_record) {
  json_fixture f;
  f.writer.begin_record();
  f.writer.end_record();
  EXPECT_EQ("\n{\n}\n", f.str());
}

// The comma belongs to what follows, not to what was just written: closing "first" leaves its line
// open, and the write of "after" supplies the ",\n". Empty and filled records behave alike in
// this.
TEST(json_writer, commas_separate_members_and_records_that_follow_them) {
  json_fixture f;
  structured_writer& w = f.writer;
  w.begin_record();
  w.begin_record("first");
  w.end_record();
  w.write("after", true);
  w.begin_record("inner");
  w.write("x", 0.5);
  w.write("y");
  w.end_record();
  // A record opened without a name inside another gets the separating comma but neither key nor
  // indentation before its brace. Its depth still counts, so its member is indented by four spaces
  // and its closing brace by two.
  w.begin_record();
  w.write("z", 2);
  w.end_record();
  w.end_record();
  EXPECT_EQ(
      "\n{\n"
      "  \"first\" : {\n"
      "  },\n"
      "  \"after\" : true,\n"
      "  \"inner\" : {\n"
      "    \"x\" : 0.5,\n"
      "    \"y\" : null\n"
      "  },\n"
      "{\n"
      "    \"z\" : 2\n"
      "  }\n"
      "}\n",
      f.str());
}

// expected holds just the value's text; the test adds the surrounding record and the key "k".
// label identifies the entry when a comparison fails.
struct value_case {
  const char* label;
  std::function<void(structured_writer&)> write;
  std::string expected;
};

// Each entry picks an overload of write() by its argument type, so the exact C++ types in the
// table matter as much as the values.
TEST(json_writer, writes_each_value_form) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Guards the boundary of the non-finite test: the largest finite double must print as digits,
  // rounded to the stream's default six, and not as Inf.
  const double max = std::numeric_limits<double>::max();
  // Eigen stores this matrix column by column but fills it row by row here, so output in storage
  // order would begin 1, 4 and fail the row-wise expectation.
  Eigen::MatrixXd m23(2, 3);
  m23 << 1, 2, 3, 4, -5.5, inf;
  const std::vector<value_case> cases = {
      {"null", [](structured_writer& w) { w.write("k"); }, "null"},
      {"string", [](structured_writer& w) { w.write("k", std::string("v")); },
       "\"v\""},
      {"empty string",
       [](structured_writer& w) { w.write("k", std::string()); }, "\"\""},
      {"literal", [](structured_writer& w) { w.write("k", "diag_e"); },
       "\"diag_e\""},
      {"null pointer",
       [](structured_writer& w) {
         // The null is held in a const char* variable to give it the type of a C string. It must
         // come out as null, distinct from the empty string's pair of quotes.
         const char* none = nullptr;
         w.write("k", none);
       },
       "null"},
      {"true", [](structured_writer& w) { w.write("k", true); }, "true"},
      {"false", [](structured_writer& w) { w.write("k", false); }, "false"},
      {"int", [](structured_writer& w) { w.write("k", -3); }, "-3"},
      {"unsigned", [](structured_writer& w) { w.write("k", 4000000000U); },
       "4000000000"},
      {"size_t",
       [](structured_writer& w) {
         // 2^64 - 1 fits neither a signed 64-bit integer nor a double exactly, so a detour through
         // either type would change the digits.
         w.write("k", std::numeric_limits<std::size_t>::max());
       },
       "18446744073709551615"},
      {"long long",
       [](structured_writer& w) {
         // The smallest long long has no positive counterpart, so code that negated it before
         // printing would overflow.
         w.write("k", std::numeric_limits<long long>::min());
       },
       "-9223372036854775808"},
      {"double", [](structured_writer& w) { w.write("k", 0.125); }, "0.125"},
      {"Inf", [inf](structured_writer& w) { w.write("k", inf); }, "Inf"},
      {"-Inf", [inf](structured_writer& w) { w.write("k", -inf); }, "-Inf"},
      {"NaN", [nan](structured_writer& w) { w.write("k", nan); }, "NaN"},
      {"largest finite double is a number",
       [max](structured_writer& w) { w.write("k", -max); }, "-1.79769e+308"},
      {"complex",
       [](structured_writer& w) {
         // A complex number is a pair without inner padding, unlike lists, which have a space
         // inside each bracket.
         w.write("k", std::complex<double>(1.5, -2));
       },
       "[1.5, -2]"},
      {"complex with non-finite parts",
       [inf, nan](structured_writer& w) {
         // Real and imaginary parts are each checked for being non-finite on their own.
         w.write("k", std::complex<double>(-inf, nan));
       },
       "[-Inf, NaN]"},
      {"vector of doubles",
       [inf, nan](structured_writer& w) {
         // Non-finite values appear as bare tokens without quotes, in lists just as for single
         // values.
         w.write("k", std::vector<double>{1, inf, nan, -inf});
       },
       "[ 1, Inf, NaN, -Inf ]"},
      {"one double",
       [](structured_writer& w) { w.write("k", std::vector<double>{7}); },
       "[ 7 ]"},
      {"no doubles",
       [](structured_writer& w) { w.write("k", std::vector<double>{}); },
       "[  ]"},
      {"vector of ints",
       [](structured_writer& w) { w.write("k", std::vector<int>{1, -2}); },
       "[ 1, -2 ]"},
      {"no ints",
       [](structured_writer& w) { w.write("k", std::vector<int>{}); },
       "[  ]"},
      {"vector of strings",
       [](structured_writer& w) {
         w.write("k", std::vector<std::string>{"a", "b"});
       },
       "[ \"a\", \"b\" ]"},
      {"strings are escaped",
       [](structured_writer& w) {
         w.write("k", std::vector<std::string>{"a\"b"});
       },
       "[ \"a\\\"b\" ]"},
      {"no strings",
       [](structured_writer& w) {
         // An empty list keeps the padding of both brackets, which gives two spaces between them.
         w.write("k", std::vector<std::string>{});
       },
       "[  ]"},
      {"vector of complex",
       [inf](structured_writer& w) {
         w.write("k", std::vector<std::complex<double>>{{1, 2}, {inf, -4}});
       },
       "[ [1, 2], [Inf, -4] ]"},
      {"no complex",
       [](structured_writer& w) {
         w.write("k", std::vector<std::complex<double>>{});
       },
       "[  ]"},
      {"matrix row by row",
       [&m23](structured_writer& w) { w.write("k", m23); },
       "[ [ 1, 2, 3 ], [ 4, -5.5, Inf ] ]"},
      {"matrix without rows",
       [](structured_writer& w) { w.write("k", Eigen::MatrixXd(0, 3)); },
       "[  ]"},
      {"matrix without columns",
       [](structured_writer& w) { w.write("k", Eigen::MatrixXd(2, 0)); },
       "[ [  ], [  ] ]"},
      {"column vector",
       [nan](structured_writer& w) {
         // A vector is written as one flat list, not as a matrix with one entry per row; the row
         // vector below follows the same form.
         Eigen::VectorXd v(2);
         v << 0.5, nan;
         w.write("k", v);
       },
       "[ 0.5, NaN ]"},
      {"row vector",
       [inf](structured_writer& w) {
         Eigen::RowVectorXd v(3);
         v << -inf, 1, 2;
         w.write("k", v);
       },
       "[ -Inf, 1, 2 ]"},
      {"empty column vector",
       [](structured_writer& w) { w.write("k", Eigen::VectorXd(0)); },
       "[  ]"},
  };
  // A new fixture per entry keeps the comma state and text of one case out of the next.
  for (const auto& c : cases) {
    json_fixture f;
    f.writer.begin_record();
    c.write(f.writer);
    f.writer.end_record();
    EXPECT_EQ("\n{\n  \"k\" : " + c.expected + "\n}\n", f.str()) << c.label;
  }
}

// text is a std::string so that an entry can contain a zero byte, given with an explicit length.
// expected is the escaped form without the surrounding quotes.
struct escape_case {
  const char* label;
  std::string text;
  std::string expected;
};

TEST(json_writer, escapes_strings) {
  const std::vector<escape_case> cases = {
      {"plain", "step_size", "step_size"},
      {"empty", "", ""},
      {"double quote", "a\"b", "a\\\"b"},
      {"backslash", "C:\\dir", "C:\\\\dir"},
      {"slash", "out/put.csv", "out\\/put.csv"},
      {"tab", "a\tb", "a\\tb"},
      {"backspace, form feed, line feed, return", "\b\f\n\r",
       "\\b\\f\\n\\r"},
      {"vertical tab", "a\vb", "a\\u000bb"},
      {"bell", "\a", "\\u0007"},
      {"byte 0x01", "\x01", "\\u0001"},
      {"byte 0x1f", "x\x1f", "x\\u001f"},
      {"zero byte", std::string("a\0b", 3), "a\\u0000b"},
      {"delete is allowed raw", "\x7f", "\x7f"},
      {"bytes above 0x7f are copied", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"Latin-1 byte", "caf\xe9.csv", "caf\\ufffd.csv"},
      {"byte 0xff", "\xff", "\\ufffd"},
      {"lone continuation byte", "a\x80", "a\\ufffd"},
      {"cut sequence at the end", "a\xe2\x82", "a\\ufffd\\ufffd"},
      {"overlong slash", "\xc0\xaf", "\\ufffd\\ufffd"},
      {"surrogate", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"above U+10FFFF", "\xf4\x90\x80\x80",
       "\\ufffd\\ufffd\\ufffd\\ufffd"},
      {"all escapes together", "\"\\/\t\v", "\\\"\\\\\\/\\t\\u000b"},
  };
  for (const auto& c : cases) {
    json_fixture f;
    // process_string is checked directly first, which separates an escaping failure from one in
    // the record layout below.
    EXPECT_EQ(c.expected, f.writer.process_string(c.text)) << c.label;

    json_fixture g;
    g.writer.begin_record();
    g.writer.write(c.text, c.text);
    g.writer.end_record();
    EXPECT_EQ("\n{\n  \"" + c.expected + "\" : \"" + c.expected + "\"\n}\n",
              g.str())
        << c.label << ": keys and values escape alike";
  }
}

// Every byte a string can hold comes back unchanged through a strict parser.
TEST(json_writer, strings_with_any_byte_are_valid_json) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // The round trip uses bytes 0 to 127, because a lone byte above that is replaced and could not
  // come back. Non-ASCII text is covered by the well-formed sequences in the "utf8" member.
  const std::string ascii = all.substr(0, 128);
  json_fixture f;
  f.writer.begin_record();
  f.writer.write(ascii, ascii);
  f.writer.write("utf8", std::string("\xc3\xa9\xe2\x82\xac"));
  f.writer.write("list", std::vector<std::string>{ascii, "\v\a"});
  f.writer.end_record();

  rapidjson::Document doc;
  doc.Parse(f.str().c_str(), f.str().size());
  // These are ASSERTs because the member accesses further down need a parsed object.
  ASSERT_FALSE(doc.HasParseError())
      << "error " << doc.GetParseError() << " at " << doc.GetErrorOffset();
  ASSERT_TRUE(doc.IsObject());
  const auto first = doc.MemberBegin();
  // The string begins with a zero byte, so it is rebuilt with its explicit length; from the
  // pointer alone it would be empty.
  EXPECT_EQ(ascii, std::string(first->name.GetString(),
                               first->name.GetStringLength()));
  EXPECT_EQ(ascii, std::string(first->value.GetString(),
                               first->value.GetStringLength()));
  EXPECT_EQ("\xc3\xa9\xe2\x82\xac", std::string(doc["utf8"].GetString()));
  ASSERT_EQ(2u, doc["list"].Size());
  EXPECT_EQ("\v\a", std::string(doc["list"][1].GetString()));
}

// The precision is set on the stream after the writer has taken it, and still applies to single
// values and lists. It counts significant digits, not decimals, which is why 1234.5 becomes
// 1.23e+03.
TEST(json_writer, doubles_follow_the_precision_of_the_stream) {
  json_fixture f;
  *f.text << std::setprecision(3);
  f.writer.begin_record();
  f.writer.write("x", 3.14159265);
  f.writer.write("v", std::vector<double>{2.7182818, 1234.5});
  f.writer.end_record();
  EXPECT_EQ("\n{\n  \"x\" : 3.14,\n  \"v\" : [ 2.72, 1.23e+03 ]\n}\n",
            f.str());
}

// A record of settings writes each double in its shortest exact form,
// whatever the stream's precision; the non-finite tokens stay.
TEST(json_writer, shortest_doubles_ignore_the_precision_of_the_stream) {
  struct shortest_case {
    double value;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Shortest means the fewest digits that read back to the same double: one third needs sixteen,
  // while 10 needs no decimal point. The table also reaches the smallest subnormal and the largest
  // finite value.
  const std::vector<shortest_case> cases = {
      {0.85, "0.85"},
      {0.0123456789, "0.0123456789"},
      {10, "10"},
      {1.0 / 3, "0.3333333333333333"},
      {1e-12, "1e-12"},
      {1e22, "1e+22"},
      {123456789.125, "123456789.125"},
      {-2.5e-7, "-2.5e-07"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
      {inf, "Inf"},
      {-inf, "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const shortest_case& c : cases) {
    json_fixture f;
    *f.text << std::setprecision(1);
    // With the stream at one digit, 123456789.125 would otherwise print as 1e+08.
    f.writer.write_shortest_doubles();
    // Written without a record or key, so the stream holds the number's text and nothing else.
    f.writer.write_value(c.value);
    EXPECT_EQ(c.text, f.str()) << c.text;
  }
  // Lists and matrices too, and a moved writer keeps the form.
  json_fixture f;
  *f.text << std::setprecision(1);
  f.writer.write_shortest_doubles();
  stream_json moved(std::move(f.writer));
  moved.begin_record();
  moved.write("v", std::vector<double>{0.25, 0.3});
  // Constant gives an Eigen expression, and eval() turns it into a real matrix. Its one entry
  // still prints inside two pairs of brackets, as the type and not the size decides the nesting.
  moved.write("m", Eigen::MatrixXd::Constant(1, 1, 0.123).eval());
  moved.end_record();
  EXPECT_EQ("\n{\n  \"v\" : [ 0.25, 0.3 ],\n  \"m\" : [ [ 0.123 ] ]\n}\n",
            f.str());
}

TEST(json_writer, never_flushes) {
  auto* buffer = new velk_test::counting_buffer;
  // An ostream does not own its buffer, so this pointer keeps the buffer alive to be inspected
  // after the writer and its stream are destroyed.
  std::unique_ptr<velk_test::counting_buffer> owned_buffer(buffer);
  {
    // The inner scope ends before the count is read, so a flush during the writer's destruction
    // would be counted as well.
    stream_json w(std::make_unique<std::ostream>(buffer));
    w.begin_record();
    w.write("a", std::vector<double>{1, 2});
    w.begin_record("b");
    w.end_record();
    w.end_record();
  }
  EXPECT_EQ(0, buffer->flushes);
  EXPECT_EQ("\n{\n  \"a\" : [ 1, 2 ],\n  \"b\" : {\n  }\n}\n", buffer->str());
}

TEST(json_writer, file_is_complete_once_the_writer_is_gone) {
  velk_test::temp_file file;
  {
    // The file is read after this scope because destroying the ofstream closes it and writes out
    // what is still buffered.
    file_json w(std::make_unique<std::ofstream>(file.path()));
    w.begin_record();
    w.write("stepsize", 0.5);
    w.write("metric_type", "diag_e");
    w.write("inv_metric", std::vector<double>{1, 2});
    w.end_record();
  }
  EXPECT_EQ(
      "\n{\n"
      "  \"stepsize\" : 0.5,\n"
      "  \"metric_type\" : \"diag_e\",\n"
      "  \"inv_metric\" : [ 1, 2 ]\n"
      "}\n",
      file.content());
}

// The calls run in order on one writer, so the records they open and close carry over from entry
// to entry. The final end_record comes when none is open and must be just as quiet.
TEST(json_writer, without_a_stream_does_nothing) {
  file_json w{std::unique_ptr<std::ofstream>()};
  velk_test::expect_harmless({
      {"record", [&] { w.begin_record(); }},
      {"named record", [&] { w.begin_record("r"); }},
      {"int", [&] { w.write("a", 1); }},
      {"literal", [&] { w.write("s", "x"); }},
      {"matrix", [&] { w.write("m", Eigen::MatrixXd::Ones(2, 2).eval()); }},
      {"end named record", [&] { w.end_record(); }},
      {"separator", [&] { w.write_sep(); }},
      {"key", [&] { w.write_key("k"); }},
      {"value", [&] { w.write_value(1.0); }},
      {"int-like", [&] { w.write_int_like("n", 3); }},
      {"end record", [&] { w.end_record(); }},
      {"end beyond the records", [&] { w.end_record(); }},
  });
}

TEST(json_writer, a_moved_writer_takes_the_stream_and_starts_afresh) {
  auto* text = new std::ostringstream;
  stream_json first{std::unique_ptr<std::ostream>(text)};
  first.begin_record();
  first.write("a", 1);
  stream_json second(std::move(first));
  // The moved-from writer has no stream left, so this member must not show up in the text.
  first.write("lost", 2);
  // The open record and pending comma of the first writer are not taken over: this brace follows
  // on a new line without a comma, and its closing brace is not indented.
  second.begin_record();
  second.end_record();
  EXPECT_EQ("\n{\n  \"a\" : 1\n{\n}\n", text->str());
}

// write_int_like produces a complete member, while separator, key and value are separate steps for
// the second one. Together they must give the same layout as write(), with the separator called
// before the key.
TEST(json_writer, direct_members_compose_a_member) {
  json_fixture f;
  f.writer.begin_record();
  f.writer.write_int_like("draws", std::size_t{1000});
  f.writer.write_sep();
  f.writer.write_key("lp");
  f.writer.write_value(-std::numeric_limits<double>::infinity());
  f.writer.end_record();
  EXPECT_EQ("\n{\n  \"draws\" : 1000,\n  \"lp\" : -Inf\n}\n", f.str());
}

}  // namespace
