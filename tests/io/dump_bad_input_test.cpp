/*
 * Feeds the dump reader damaged, random and oversized text and checks that it either yields a
 * context or raises std::invalid_argument with a message that begins with "data ". A valid fixture
 * is cut short or has one character deleted or replaced, and random bytes are put after a valid
 * head; these texts go through one shared check. Separately, number tokens are compared with a
 * model built on an integer rule and strtod, down to the type, the exact value, the sign of zero
 * and the error text. The random tests use fixed seeds.
 */
#include <velk/io/dump.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::io::dump;

// A small data file with every value form.
const std::string fixture =
    "nSubjects <- 2L\n"
    "\"nTrials\" <- 3\n"
    "'scale' <- -1.5e-2\n"
    "flags <- c(1, 0, 1L)\n"
    "mixed <- c(1, Inf, -NaN, 2.5)\n"
    "seq <- -2:2\n"
    "none <- integer(0)\n"
    "zeros <- double(2)\n"
    "choice <- structure(c(1L, 2L, 3L, 4L, 1L, 2L), .Dim = c(1L, 2L, 3L))\n"
    "reward <- structure(c(0.5, -1, 2, 0, 1e-3, 3.5), .Dim = 2:3)\n"
    "counts <- structure(1:4, .Dim = c(2, 2))\n"
    "empty <- structure(double(0), .Dim = c(0, 4))\n";

// Either a context, or std::invalid_argument naming a variable; any other
// exception escapes and fails the test.
void expect_context_or_data_error(const std::string& text) {
  std::istringstream in(text);
  try {
    dump context(in);
  } catch (const std::invalid_argument& e) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(std::string(e.what()).rfind("data ", 0), 0u)
        << e.what() << "\nfor input:\n"
        << text;
  }
}

TEST(DumpBadInput, FixtureReadsWhole) {
  std::istringstream in(fixture);
  const dump context(in);
  std::vector<std::string> names, int_names;
  context.names_r(names);
  context.names_i(int_names);
  // The fixture holds twelve statements with distinct names, and a variable is listed either as
  // real or as integer, so the two lists add up to twelve. Adding a line to the fixture means
  // changing this number.
  EXPECT_EQ(names.size() + int_names.size(), 12u);
}

TEST(DumpBadInput, EveryTruncationIsAContextOrADataError) {
  for (std::size_t n = 0; n <= fixture.size(); ++n)
    expect_context_or_data_error(fixture.substr(0, n));
}

TEST(DumpBadInput, TruncationAtALineEndKeepsTheStatementsBefore) {
  std::size_t lines = 0;
  for (std::size_t n = 0; n < fixture.size(); ++n) {
    if (fixture[n] != '\n') continue;
    ++lines;
    // The cut leaves out the newline itself, so the last statement kept is ended by the end of the
    // input.
    std::istringstream in(fixture.substr(0, n));
    const dump context(in);
    std::vector<std::string> names, int_names;
    context.names_r(names);
    context.names_i(int_names);
    // This relies on each fixture statement taking exactly one line.
    EXPECT_EQ(names.size() + int_names.size(), lines) << "line " << lines;
  }
}

TEST(DumpBadInput, EveryDeletedCharacterIsAContextOrADataError) {
  for (std::size_t i = 0; i < fixture.size(); ++i) {
    std::string text = fixture;
    text.erase(i, 1);
    expect_context_or_data_error(text);
  }
}

TEST(DumpBadInput, EveryReplacedCharacterIsAContextOrADataError) {
  // The set mixes the punctuation of the format, exponent and suffix letters, quotes, blanks, a
  // comment sign, a control byte and a byte outside ASCII.
  const std::string swaps = "(),:-+.eELc\"' <=;#\n\x01\xff";
  for (std::size_t i = 0; i < fixture.size(); ++i) {
    for (const char c : swaps) {
      std::string text = fixture;
      text[i] = c;
      expect_context_or_data_error(text);
    }
  }
}

TEST(DumpBadInput, BinaryGarbageStopsOrFails) {
  std::mt19937 rng(20240611);
  // The distribution is over int because the standard does not allow character types here; the
  // cast below narrows each draw to one byte.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 200; ++trial) {
    // A valid head makes the garbage land inside a value.
    std::string text = "x <- c(1, ";
    for (int k = 0; k < 64; ++k) text += static_cast<char>(byte(rng));
    expect_context_or_data_error(text);
  }
}

TEST(DumpBadInput, HugeTokensFailQuickly) {
  const std::string digits(1 << 20, '9');
  std::istringstream a("x <- " + digits);
  EXPECT_THROW(dump context(a), std::invalid_argument);

  // A long mantissa is still one ordinary double.
  std::istringstream b("x <- 0." + std::string(5000, '0') + "1e5000");
  // The 5000 zeros put the 1 at 10^-5001, and the exponent brings it back to 10^-1, so the value
  // is 0.1 although neither part alone fits a double.
  const dump long_mantissa(b);
  EXPECT_DOUBLE_EQ(long_mantissa.vals_r("x").at(0), 0.1);

  std::istringstream c("x <- structure(c(1), .Dim = c(" + digits + "))");
  EXPECT_THROW(dump context(c), std::invalid_argument);
}

// What the reader must give for "x <- TEXT": the sign handling of the
// reader, then the integer rule or the C library's strtod. Returns false
// with the expected message on failure.
bool reference(const std::string& text, bool& is_int, double& value,
               std::string& message) {
  // Only one sign is taken off. For "+-3" the rest is "-3", which is not all digits and so goes to
  // strtod as a real.
  std::string rest = text;
  bool negative = false;
  if (!rest.empty() && rest[0] == '-') {
    negative = true;
    rest.erase(0, 1);
  } else if (!rest.empty() && rest[0] == '+') {
    rest.erase(0, 1);
  }
  if (rest.empty()) {
    message = "data x expected a number, found the end of the input";
    return false;
  }
  is_int = rest.find_first_not_of("0123456789") == std::string::npos;
  if (is_int) {
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    // Leading zeros are dropped before the length is judged, so 00000000002147483647 counts as ten
    // digits and is accepted.
    const std::size_t first = rest.find_first_not_of('0');
    const std::string significant =
        first == std::string::npos ? "0" : rest.substr(first);
    // The length test must come first: std::stoll throws on a number too long for long long, while
    // ten digits always fit.
    if (significant.size() > 10 ||
        std::stoll(significant) > limit) {
      message = "data x value " + rest + " beyond int range";
      return false;
    }
    const long long v = std::stoll(significant);
    value = static_cast<double>(negative ? -v : v);
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(rest.c_str(), &end);
  // A zero from strtod is an underflow only if the digits before the exponent are not all zero. So
  // 2.4e-324 is an error, while 0e999 is a plain zero.
  bool underflow = false;
  if (v == 0)
    for (const char c : rest) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') underflow = true;
    }
  if (end == rest.c_str() || std::isinf(v) || underflow) {
    message = "data x value " + rest + " beyond numeric range";
    return false;
  }
  // Negating a double keeps the sign of zero, so "-0.0" must give negative zero. The integer
  // branch gives plain 0 for "-0".
  value = negative ? -v : v;
  return true;
}

TEST(DumpBadInput, NumbersAgreeWithStrtod) {
  std::mt19937 rng(7);
  // Repeating the digits makes 34 of the 39 characters digits, so that many tokens come out as
  // numbers and not as mere punctuation.
  const std::string alphabet = "0123456789012345678901234567890123.eE+-";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(1, 12);
  std::vector<std::string> tokens = {"1e308", "1.8e308", "2e-308", "1e-320",
                                     "2.4e-324", "2.5e-324", "0e999",
                                     "00000000002147483647", "-0", "-0.0",
                                     "1.e5", "-.5e-1", "1e+", "5E", "+.5"};
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    for (int n = length(rng); n > 0; --n) t += alphabet[pick(rng)];
    tokens.push_back(t);
  }
  for (const auto& t : tokens) {
    bool is_int = false;
    double value = 0;
    std::string message;
    const bool ok = reference(t, is_int, value, message);
    std::istringstream in("x <- " + t + "\n");
    try {
      const dump context(in);
      ASSERT_TRUE(ok) << t << ": expected " << message;
      ASSERT_EQ(context.contains_i("x"), is_int) << t;
      const double got = context.vals_r("x").at(0);
      ASSERT_EQ(got, value) << t;
      // Negative and positive zero compare equal above, so the sign needs its own check.
      ASSERT_EQ(std::signbit(got), std::signbit(value)) << t;
    } catch (const std::invalid_argument& e) {
      ASSERT_FALSE(ok) << t << ": unexpected " << e.what();
      ASSERT_EQ(std::string(e.what()), message) << t;
    }
  }
}

}  // namespace
