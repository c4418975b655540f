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
  number_run r{nullptr, 0, 0.0};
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
  char* const int_end = p;
  bool decimal = int_end - int_begin > 20;
  char* frac_begin = p;
  char* frac_end = p;
  if (p != end && *p == '.') {
    if (p + 1 == end || !is_digit(p[1])) {
      r.end = skip_number_chars(p, end);
      return r;
    }
    frac_begin = p + 1;
    p = frac_end = skip_digits(frac_begin, end);
    decimal = true;
  }
  char* exp_sign = nullptr;
  char* exp_begin = p;
  char* exp_end = p;
  if (p != end && (*p == 'e' || *p == 'E')) {
    char* q = p + 1;
    if (q != end && (*q == '+' || *q == '-')) exp_sign = q++;
    if (q == end || !is_digit(*q)) {
      r.end = skip_number_chars(p, end);
      return r;
    }
    exp_begin = q;
    p = exp_end = skip_digits(q, end);
    decimal = true;
  }
  r.end = p != end && is_number_char(*p) ? skip_number_chars(p, end) : p;
  if (!decimal) return r;
  r.decimal_length = static_cast<std::size_t>(p - run);
  r.value = decimal_to_double(run, r.decimal_length);
  // 1 followed by zeros (a power of ten below the integer-digit limit of
  // the reader, which stays where it was), or 0.1 for a zero integer part:
  // never the zero significand that the conversion mishandles.
  const bool zero_int = *int_begin == '0';
  *int_begin = zero_int ? '0' : '1';
  std::memset(int_begin + 1, '0',
              static_cast<std::size_t>(int_end - int_begin - 1));
  std::memset(frac_begin, '0',
              static_cast<std::size_t>(frac_end - frac_begin));
  if (zero_int && frac_begin != frac_end) *frac_begin = '1';
  if (exp_sign != nullptr) *exp_sign = '+';
  std::memset(exp_begin, '0', static_cast<std::size_t>(exp_end - exp_begin));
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
