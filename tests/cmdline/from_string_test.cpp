// Text to value and back, as the argument tree converts and prints values.

#include <velk/cmdline/from_string.hpp>
#include <velk/cmdline/to_string.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cmdvelk::internal::from_string;

// The two failures stand for different exceptions: invalid means no value could be read,
// out_of_range means a number was read that the type cannot hold.
enum class outcome { value, invalid, out_of_range };

template <typename T>
struct conversion_case {
  std::string text;
  outcome expected;
  T value;  // when expected is outcome::value
};

// Runs a table of texts through from_string. The checks are EXPECTs, so one bad row does not hide
// the rows after it.
template <typename T>
void check_conversions(const std::vector<conversion_case<T>>& cases) {
  for (const auto& c : cases) {
    // The checks below share their source lines across all rows, so the trace is what tells which
    // text failed.
    SCOPED_TRACE("text '" + c.text + "'");
    // A fresh value per row keeps an earlier result from passing for this one.
    T parsed{};
    switch (c.expected) {
      case outcome::value:
        from_string(c.text, parsed);
        EXPECT_EQ(c.value, parsed);
        break;
      case outcome::invalid:
        // Neither std::invalid_argument nor std::out_of_range derives from the other, so a mix-up
        // of the two fails the row.
        EXPECT_THROW(from_string(c.text, parsed), std::invalid_argument);
        break;
      case outcome::out_of_range:
        EXPECT_THROW(from_string(c.text, parsed), std::out_of_range);
        break;
    }
  }
}

TEST(from_string, int_reads_a_decimal_prefix_in_range) {
  // Reading stops at the first character that is not a digit, so "1e3" gives 1, not 1000. The
  // smallest int is written as -2147483647 - 1 because 2147483648 is not an int literal. One step
  // beyond either limit is refused.
  check_conversions<int>({
      {"5", outcome::value, 5},
      {"5x", outcome::value, 5},
      {"  7", outcome::value, 7},
      {"-12", outcome::value, -12},
      {"+3", outcome::value, 3},
      {"1e3", outcome::value, 1},
      {"2147483647", outcome::value, 2147483647},
      {"-2147483648", outcome::value, -2147483647 - 1},
      {"2147483648", outcome::out_of_range, 0},
      {"-2147483649", outcome::out_of_range, 0},
      {"", outcome::invalid, 0},
      {"x5", outcome::invalid, 0},
      {"-", outcome::invalid, 0},
  });
}

TEST(from_string, long_long_reads_the_full_64_bit_range) {
  // 4294967296 is 2^32 and would be lost in a 32-bit type; 9223372036854775808 is 2^63, one more
  // than the maximum.
  check_conversions<long long>({
      {"4294967296", outcome::value, 4294967296LL},
      {"-1", outcome::value, -1},
      {"9223372036854775807", outcome::value,
       std::numeric_limits<long long>::max()},
      {"9223372036854775808", outcome::out_of_range, 0},
      {"seed", outcome::invalid, 0},
  });
}

TEST(from_string, unsigned_refuses_what_does_not_fit_instead_of_wrapping) {
  // Negative text needs a check of its own: in 32 bits -1 would wrap to 4294967295 and -4294967295
  // to 1. The longest number is 2^64 + 1, too large even for a 64-bit intermediate.
  check_conversions<unsigned int>({
      {"0", outcome::value, 0u},
      {"25", outcome::value, 25u},
      {"25abc", outcome::value, 25u},
      {"4294967295", outcome::value, 4294967295u},
      // Narrowing would give 0, 1 and 4294967295.
      {"4294967296", outcome::out_of_range, 0u},
      {"4294967297", outcome::out_of_range, 0u},
      {"-1", outcome::out_of_range, 0u},
      {"-4294967295", outcome::out_of_range, 0u},
      {"18446744073709551617", outcome::out_of_range, 0u},
      {"", outcome::invalid, 0u},
      {"window", outcome::invalid, 0u},
  });
}

TEST(from_string, double_reads_the_longest_numeric_prefix) {
  const double inf = std::numeric_limits<double>::infinity();
  // Hexadecimal floats are read too: "0x1p-2" is 1 times 2^-2, or 0.25. Underflow is refused like
  // overflow, so 1e-400 raises and does not become 0. "e5" has no digit before the exponent and is
  // invalid.
  check_conversions<double>({
      {"0.05", outcome::value, 0.05},
      {"1.5abc", outcome::value, 1.5},
      {" 2", outcome::value, 2.0},
      {"-1e-3", outcome::value, -1e-3},
      {"0x1p-2", outcome::value, 0.25},
      {"inf", outcome::value, inf},
      {"-Infinity", outcome::value, -inf},
      {"1e400", outcome::out_of_range, 0.0},
      {"1e-400", outcome::out_of_range, 0.0},
      {"", outcome::invalid, 0.0},
      {"e5", outcome::invalid, 0.0},
  });
  double parsed = 0;
  // NaN is tested outside the table because the table compares with equality.
  from_string("NaN", parsed);
  EXPECT_TRUE(std::isnan(parsed));
}

TEST(from_string, bool_takes_exactly_four_words) {
  // Unlike the numbers, a bool must match the whole text: blanks, other capitals and a leading
  // zero are refused.
  check_conversions<bool>({
      {"true", outcome::value, true},
      {"1", outcome::value, true},
      {"false", outcome::value, false},
      {"0", outcome::value, false},
      {"True", outcome::invalid, false},
      {"yes", outcome::invalid, false},
      {" 1", outcome::invalid, false},
      {"1 ", outcome::invalid, false},
      {"01", outcome::invalid, false},
      {"", outcome::invalid, false},
  });
  bool parsed = false;
  try {
    // The message must repeat the rejected text.
    from_string("yes", parsed);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("invalid boolean value yes", e.what());
  }
}

TEST(from_string, string_is_copied_as_given) {
  // The empty text is a valid string, though it is invalid for the other types tested here. Blanks
  // at the ends are kept, so file names survive unchanged.
  check_conversions<std::string>({
      {"", outcome::value, ""},
      {"a=b", outcome::value, "a=b"},
      {" spaced name.csv ", outcome::value, " spaced name.csv "},
  });
}

TEST(to_string, doubles_print_as_a_default_stream_does) {
  // Six significant digits are kept, so 6.28318530717959 prints as 6.28319 and does not convert
  // back exactly. The exponent form starts at a million and below 0.0001: 123456 stays plain,
  // 1234567 becomes 1.23457e+06.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.05, "0.05"},
      {10, "10"},
      {6.28318530717959, "6.28319"},
      {1e-8, "1e-08"},
      {1e7, "1e+07"},
      {1e-12, "1e-12"},
      {10000, "10000"},
      {0.0001, "0.0001"},
      {123456, "123456"},
      {1234567, "1.23457e+06"},
      {-0.5, "-0.5"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, cmdvelk::internal::to_string(c.value)) << c.text;
}

TEST(to_string, fixed_bounds_have_six_decimals) {
  EXPECT_EQ("0.100000", cmdvelk::internal::to_fixed_string(0.1));
  EXPECT_EQ("0.000000", cmdvelk::internal::to_fixed_string(0));
  // The sixth decimal is rounded, not cut, so a value just below 1 prints as 1.000000.
  EXPECT_EQ("1.000000", cmdvelk::internal::to_fixed_string(0.9999999999999999));
  EXPECT_EQ("-2.500000", cmdvelk::internal::to_fixed_string(-2.5));
}

TEST(to_string, other_types) {
  // A bool prints as the words that from_string accepts, not as 1 or 0.
  EXPECT_EQ("true", cmdvelk::internal::to_string(true));
  EXPECT_EQ("false", cmdvelk::internal::to_string(false));
  EXPECT_EQ("-7", cmdvelk::internal::to_string(-7));
  // The largest unsigned value would print as -1 if it passed through int.
  EXPECT_EQ("4294967295", cmdvelk::internal::to_string(4294967295u));
  EXPECT_EQ("-1", cmdvelk::internal::to_string(-1LL));
  EXPECT_EQ("a b", cmdvelk::internal::to_string(std::string("a b")));
}

}  // namespace
