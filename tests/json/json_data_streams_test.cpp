// The reader takes the whole stream into memory before parsing: streams
// that cannot seek (pipes), streams already partly read and documents of
// many blocks are read whole, and every numeral of a long document keeps
// its correctly rounded value.

#include <velk/json/json_data.hpp>
#include <velk/json/json_error.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

// Serves a text a few bytes at a time and cannot seek, like a pipe.
class pipe_buffer : public std::streambuf {
 public:
  explicit pipe_buffer(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (pos_ == text_.size()) return traits_type::eof();
    const std::size_t n = std::min<std::size_t>(7, text_.size() - pos_);
    char* p = &text_[pos_];
    setg(p, p, p + n);
    pos_ += n;
    return traits_type::to_int_type(*p);
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// {"x": [...]} with n reals: 17 significant digits, and every fifth a
// 16-decimal mantissa with an exponent far out (some below the double
// range); with the values strtod gives for them.
std::string reals_document(int n, std::vector<double>& values) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> e(-320, 300);
  std::string doc = "{\"x\": [";
  char buf[40];
  for (int k = 0; k < n; ++k) {
    if (k % 5 == 4)
      std::snprintf(buf, sizeof buf, "%.16fe%d", u(rng), e(rng));
    else
      std::snprintf(buf, sizeof buf, "%.17g", 120 * u(rng));
    doc += (k ? ", " : "") + std::string(buf);
    values.push_back(std::strtod(buf, nullptr));
  }
  return doc + "]}";
}

TEST(JsonDataStreams, PipeOfManyBlocksIsReadWhole) {
  std::vector<double> values;
  const std::string doc = reals_document(20000, values);
  ASSERT_GT(doc.size(), 3u * 65536);
  pipe_buffer buffer(doc);
  std::istream in(&buffer);
  const velk::json::json_data data(in);
  EXPECT_EQ(std::vector<std::size_t>{values.size()}, data.dims_r("x"));
  const std::vector<double> read = data.vals_r("x");
  ASSERT_EQ(values.size(), read.size());
  for (std::size_t k = 0; k < values.size(); ++k)
    ASSERT_EQ(values[k], read[k]) << "value " << k;
}

TEST(JsonDataStreams, PartlyReadStreamIsParsedFromWhereItStands) {
  std::istringstream in("prefix {\"a\": [1, 2.5], \"b\": nul}");
  std::string word;
  in >> word;
  try {
    velk::json::json_data data(in);
    FAIL() << "bad literal accepted";
  } catch (const velk::json::json_error& e) {
    // Offsets count from the stream's position: the blank after the word
    // is the first character.
    EXPECT_STREQ("Error in JSON parsing \nat offset 25: \nInvalid value.\n",
                 e.what());
  }
  std::istringstream good("skip {\"a\": [1, 2.5]}");
  good >> word;
  const velk::json::json_data data(good);
  EXPECT_EQ(std::vector<double>({1, 2.5}), data.vals_r("a"));
}

TEST(JsonDataStreams, PipeWithAnErrorReportsItsOffset) {
  pipe_buffer buffer("{\"a\": [1.25, 2.5e-3,\n 3.75, 01]}");
  std::istream in(&buffer);
  try {
    velk::json::json_data data(in);
    FAIL() << "zero-padded number accepted";
  } catch (const velk::json::json_error& e) {
    EXPECT_STREQ(
        "Error in JSON parsing \nat offset 29: \nMissing a comma or ']' after "
        "an array element or found a zero padded number.\n",
        e.what());
  }
}

}  // namespace
