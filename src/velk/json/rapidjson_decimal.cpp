#include <velk/json/rapidjson_decimal.hpp>

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace velk {
namespace json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(const std::string& s, std::size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

}  // namespace

bool rewrite_for_rapidjson(const std::string& run, std::string& shown) {
  shown = run;
  const std::size_t n = run.size();
  std::size_t i = run.empty() || run[0] != '-' ? 0 : 1;
  if (i == n || !is_digit(run[i])) return false;
  // The reader's grammar: a leading zero stands alone.
  const std::size_t int_begin = i;
  const std::size_t int_end = run[i] == '0' ? i + 1 : skip_digits(run, i);
  bool decimal = int_end - int_begin > 20;
  i = int_end;
  std::size_t frac_begin = i, frac_end = i;
  if (i < n && run[i] == '.') {
    if (i + 1 == n || !is_digit(run[i + 1])) return false;
    frac_begin = i + 1;
    frac_end = skip_digits(run, frac_begin);
    decimal = true;
    i = frac_end;
  }
  std::size_t exp_sign = n, exp_begin = i, exp_end = i;
  if (i < n && (run[i] == 'e' || run[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (run[j] == '+' || run[j] == '-')) exp_sign = j++;
    if (j == n || !is_digit(run[j])) return false;
    exp_begin = j;
    exp_end = skip_digits(run, j);
    decimal = true;
  }
  if (!decimal) return false;
  // 1 followed by zeros (a power of ten below the integer-digit limit of
  // the reader, which stays where it was), or 0.1 for a zero integer part:
  // never the zero significand that the conversion mishandles.
  const bool zero_int = run[int_begin] == '0';
  shown[int_begin] = zero_int ? '0' : '1';
  for (std::size_t k = int_begin + 1; k < int_end; ++k) shown[k] = '0';
  for (std::size_t k = frac_begin; k < frac_end; ++k)
    shown[k] = zero_int && k == frac_begin ? '1' : '0';
  if (exp_sign != n) shown[exp_sign] = '+';
  for (std::size_t k = exp_begin; k < exp_end; ++k) shown[k] = '0';
  return true;
}

double decimal_to_double(const std::string& numeral) {
  const char* first = numeral.data();
  const char* last = first + numeral.size();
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
