#include <velk/json/rapidjson_decimal.hpp>

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace velk {
namespace json {

namespace {

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

bool is_number_char(char c) {
  return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+'
         || c == '-';
}

char* skip_number_chars(char* p, char* end) {
  while (p != end && is_number_char(*p)) ++p;
  return p;
}

// p at a digit: past the digits from there.
char* skip_digits(char* p, char* end) {
  do ++p;
  while (p != end && is_digit(*p));
  return p;
}

}  // namespace

number_run rewrite_decimal(char* run, char* end) {
  number_run r{nullptr, false, 0.0};
  // The reader's grammar: an optional minus, an integer part whose leading
  // zero stands alone, an optional fraction and an optional exponent. A
  // number cut short stays as it is.
  char* p = run != end && *run == '-' ? run + 1 : run;
  if (p == end || !is_digit(*p)) {
    r.end = skip_number_chars(p, end);
    return r;
  }
  char* const int_begin = p;
  p = *p == '0' ? p + 1 : skip_digits(p, end);
  bool decimal = p - int_begin > 20;
  bool exponent = false;
  if (p != end && *p == '.') {
    if (p + 1 == end || !is_digit(p[1])) {
      r.end = skip_number_chars(p, end);
      return r;
    }
    p = skip_digits(p + 1, end);
    decimal = true;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    char* q = p + 1;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    if (q == end || !is_digit(*q)) {
      r.end = skip_number_chars(p, end);
      return r;
    }
    p = skip_digits(q, end);
    decimal = exponent = true;
  }
  r.end = p != end && is_number_char(*p) ? skip_number_chars(p, end) : p;
  if (!decimal) return r;
  // A decimal numeral has at least three characters: a digit, a point or
  // an e, and a digit.
  const std::size_t len = static_cast<std::size_t>(p - run);
  r.rewritten = true;
  r.value = decimal_to_double(run, len);
  // With an exponent, an e right after the numeral must stay out of the
  // stand-in's reach, as it was out of the numeral's.
  std::memcpy(run, exponent ? "1e0" : "1.0", stand_in_length);
  std::memset(run + stand_in_length, ' ', len - stand_in_length);
  return r;
}

double decimal_to_double(const char* numeral, std::size_t len) {
  const char* first = numeral;
  const char* last = first + len;
  double x = 0;
  if (std::from_chars(first, last, x).ec != std::errc::result_out_of_range)
    return x;
  // Out of range: the place of the first significant digit, 10^(k - j + e)
  // for the j-th of the mantissa's digits, k of them before the point, and
  // the exponent e, tells overflow from underflow.
  const bool negative = numeral[0] == '-';
  long k = 0, j = 0, index = 0;
  bool point = false;
  const char* p = first;
  for (; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '-') continue;
    if (*p == '.') {
      point = true;
      continue;
    }
    ++index;
    if (!point) ++k;
    if (j == 0 && *p != '0') j = index;
  }
  long e = 0;
  if (p != last) {
    ++p;
    const bool e_negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) ++p;
    for (; p != last && e < 100000; ++p) e = e * 10 + (*p - '0');
    if (e_negative) e = -e;
  }
  const double magnitude = j != 0 && k - j + e > 0
                               ? std::numeric_limits<double>::infinity()
                               : 0.0;
  return negative ? -magnitude : magnitude;
}

}  // namespace json
}  // namespace velk
