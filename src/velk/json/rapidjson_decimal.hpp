#ifndef VELK_JSON_RAPIDJSON_DECIMAL_HPP
#define VELK_JSON_RAPIDJSON_DECIMAL_HPP

#include <cstddef>

namespace velk {
namespace json {

// RapidJSON 1.1's full-precision decimal conversion fails on ordinary
// numerals: a zero with many decimals or a large exponent
// (0.000000000000000000000000000 reads as -2.1e-196, 0e40 as -2.4e229),
// values just below the double range (1.2345678901234567e-340 reads far
// outside its table of powers), and 21 digits after 18446744073709551615,
// where its 64-bit significand wraps to zero. So it never converts one:
// each numeral that would reach that conversion is shown to the reader as
// 1.0 (1e0 when the numeral has an exponent) followed by blanks up to the
// numeral's end, which its exact fast path converts and whose blanks it
// skips as it would skip them after the numeral; the number event converts
// the real numeral itself. Whatever follows the numeral keeps its offset
// and its meaning.

// The run of number characters (digits, signs, points, e and E) that
// starts a value at run, in a text ending at end. When it starts with a
// number that the reader converts as a decimal (a fraction, an exponent,
// or more than 20 digits), that numeral is overwritten with its stand-in,
// 1.0 or 1e0 and blanks. A number cut short by a syntax error stays as it
// is.
struct number_run {
  char* end;       // past the run
  bool rewritten;  // the numeral now holds the stand-in
  double value;    // then its value (decimal_to_double)
};
// Characters of the stand-in before its blanks.
constexpr std::size_t stand_in_length = 3;
number_run rewrite_decimal(char* run, char* end);

// The correctly rounded double of a JSON numeral of len characters
// (optional minus, digits, optional fraction and exponent); an infinity
// beyond the double range, a zero below it.
double decimal_to_double(const char* numeral, std::size_t len);

}  // namespace json
}  // namespace velk

#endif
