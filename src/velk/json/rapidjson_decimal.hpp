#ifndef VELK_JSON_RAPIDJSON_DECIMAL_HPP
#define VELK_JSON_RAPIDJSON_DECIMAL_HPP

#include <cstddef>
#include <string>

namespace velk {
namespace json {

// RapidJSON 1.1's full-precision decimal conversion fails on ordinary
// numerals: a zero with many decimals or a large exponent
// (0.000000000000000000000000000 reads as -2.1e-196, 0e40 as -2.4e229),
// values just below the double range (1.2345678901234567e-340 reads far
// outside its table of powers), and 21 digits after 18446744073709551615,
// where its 64-bit significand wraps to zero. So it never converts one:
// each numeral that would reach that conversion is shown to the reader with
// the same characters in the same places but digits that make it 0.1, 1 or
// a power of ten, which its exact fast path or plain power-of-ten case
// converts; the number event converts the real numeral itself.

// The run of number characters (digits, signs, points, e and E) that
// starts a value at run, in a text ending at end. When it starts with a
// number that the reader converts as a decimal (a fraction, an exponent,
// or more than 20 digits), that numeral is overwritten with its stand-in:
// the same characters in the same places but digits that make it 0.1, 1 or
// a power of ten. A number cut short by a syntax error stays as it is.
struct number_run {
  char* end;                   // past the run
  std::size_t decimal_length;  // of the rewritten numeral; 0 when none
  double value;                // its value (decimal_to_double)
};
number_run rewrite_decimal(char* run, char* end);

// The correctly rounded double of a JSON numeral of len characters
// (optional minus, digits, optional fraction and exponent); an infinity
// beyond the double range, a zero below it.
double decimal_to_double(const char* numeral, std::size_t len);

}  // namespace json
}  // namespace velk

#endif
