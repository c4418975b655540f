#ifndef VELK_JSON_RAPIDJSON_DECIMAL_HPP
#define VELK_JSON_RAPIDJSON_DECIMAL_HPP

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

// Writes to shown the characters RapidJSON is shown for run, the number
// characters (digits, signs, points, e and E) read ahead at the start of a
// value. True when the run starts with a number that the reader converts
// as a decimal (a fraction, an exponent, or more than 20 digits), which is
// then rewritten; the rest of the run, and a run whose number is cut short
// by a syntax error, are shown unchanged.
bool rewrite_for_rapidjson(const std::string& run, std::string& shown);

// The correctly rounded double of a JSON numeral (optional minus, digits,
// optional fraction and exponent); an infinity beyond the double range, a
// zero below it.
double decimal_to_double(const std::string& numeral);

}  // namespace json
}  // namespace velk

#endif
