/*
 * Feeds short JSON texts to rapidjson_parse and compares the callbacks it makes with an expected
 * list. The handler turns each callback into one string, so a comparison covers order, number type
 * and value together. The parse() helper serves the texts that should succeed. Tests that expect
 * an exception keep the handler themselves, because they inspect what was recorded before the
 * failure.
 */
#include <velk/json/json_error.hpp>
#include <velk/json/json_handler.hpp>
#include <velk/json/rapidjson_parse_impl.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes each event as one word.
class recording_handler final : public velk::json::json_handler {
 public:
  std::vector<std::string> events;
  // Compared in key() before the event is stored, so the key that raises is absent from events.
  std::string throw_at_key;  // raise a non-JSON exception at this key

  void start_text() override { events.push_back("start_text"); }
  void end_text() override { events.push_back("end_text"); }
  void start_array() override { events.push_back("["); }
  void end_array() override { events.push_back("]"); }
  void start_object() override { events.push_back("{"); }
  void end_object() override { events.push_back("}"); }
  void null() override { events.push_back("null"); }
  void boolean(bool p) override { events.push_back(p ? "true" : "false"); }
  void number_double(double x) override {
    char buf[40];
    // 17 significant digits tell any two finite doubles apart: 18446744073709551616 shows as
    // 1.8446744073709552e+19, while 100 stays short.
    std::snprintf(buf, sizeof buf, "double %.17g", x);
    events.push_back(buf);
  }
  void number_int(int n) override { events.push_back("int " + std::to_string(n)); }
  void number_unsigned_int(unsigned n) override {
    events.push_back("uint " + std::to_string(n));
  }
  void number_int64(std::int64_t n) override {
    events.push_back("int64 " + std::to_string(n));
  }
  void number_unsigned_int64(std::uint64_t n) override {
    events.push_back("uint64 " + std::to_string(n));
  }
  void string(const std::string& s) override {
    events.push_back("string " + s + " (" + std::to_string(s.size()) + ")");
  }
  void key(const std::string& k) override {
    if (k == throw_at_key) throw std::out_of_range("from the handler");
    events.push_back("key " + k);
  }
};

std::vector<std::string> parse(const std::string& json) {
  std::istringstream in(json);
  recording_handler handler;
  velk::json::rapidjson_parse(in, handler);
  return handler.events;
}

TEST(RapidJSONParse, EventsInDocumentOrder) {
  // Non-negative integers arrive unsigned and negative ones signed, in 32 bits if they fit.
  // 4294967295 is 2^32 - 1 and still uint, one more is uint64; -2147483649 is one below the int
  // range, hence int64; beyond 2^64 - 1 the value becomes a double. The exponent makes 1e2 a
  // double too.
  const std::vector<std::string> expected = {
      "start_text", "{", "key a", "[", "int -1", "uint 1",
      "uint 4294967295", "uint64 4294967296", "int64 -2147483649",
      "uint64 18446744073709551615", "double 1.8446744073709552e+19",
      "double 1.5", "double 100", "double nan", "double -inf",
      "string NaN (3)", "null", "true", "false", "]", "key b", "{", "}",
      "}", "end_text"};
  EXPECT_EQ(expected,
            parse(R"({"a": [-1, 1, 4294967295, 4294967296, -2147483649,
                          18446744073709551615, 18446744073709551616, 1.5,
                          1e2, NaN, -Infinity, "NaN", null, true, false],
                     "b": {}})"));
}

TEST(RapidJSONParse, StringsKeepEscapedZeros) {
  const std::vector<std::string> events = parse(R"({"k\u0000": "a\u0000b"})");
  ASSERT_EQ(6u, events.size());
  // The explicit length is needed because a bare literal would end at its first zero: five
  // characters plus the zero make 6.
  EXPECT_EQ(std::string("key k\0", 6), events[2]);
  EXPECT_EQ(std::string("string a\0b (3)", 14), events[3]);
}

TEST(RapidJSONParse, RootValueRefusedAfterItsEvent) {
  std::istringstream in("  7");
  recording_handler handler;
  try {
    velk::json::rapidjson_parse(in, handler);
    FAIL() << "root number accepted";
  } catch (const velk::json::json_error& e) {
    // Offset 2 is where the 7 starts, after two spaces, not where it ends.
    EXPECT_STREQ(
        "Error in JSON parsing \nat offset 2: \nexpecting start of object ({) "
        "or array ([)\n",
        e.what());
  }
  EXPECT_EQ(std::vector<std::string>({"start_text", "uint 7"}), handler.events);
}

TEST(RapidJSONParse, HandlerExceptionPassesThroughUnchanged) {
  std::istringstream in(R"({"a": 1, "b": 2})");
  recording_handler handler;
  handler.throw_at_key = "b";
  EXPECT_THROW(
      {
        try {
          velk::json::rapidjson_parse(in, handler);
        } catch (const std::out_of_range& e) {
          // Checks the text here, then rethrows so that the outer macro can check the type.
          EXPECT_STREQ("from the handler", e.what());
          throw;
        }
      },
      std::out_of_range);
  EXPECT_EQ(std::vector<std::string>({"start_text", "{", "key a", "uint 1"}),
            handler.events);
}

TEST(RapidJSONParse, SyntaxErrorSkipsEndText) {
  std::istringstream in(R"({"a": [1, 2})");
  recording_handler handler;
  EXPECT_THROW(velk::json::rapidjson_parse(in, handler),
               velk::json::json_error);
  // The mismatched brace produces neither an end_array nor an end_object event.
  EXPECT_EQ("uint 2", handler.events.back());
}

}  // namespace
