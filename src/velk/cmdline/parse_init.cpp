#include <velk/cmdline/parse_init.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace cmdvelk {

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether the text, blanks around it aside, is one number in strtod's
// grammar; the value then goes to `value` and strtod's ERANGE to
// `out_of_range`.
bool whole_number(const std::string& text, double& value,
                  bool& out_of_range) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(begin, &end);
  out_of_range = errno == ERANGE;
  if (end == begin) return false;
  for (const char* p = end; *p != '\0'; ++p)
    if (!blank(*p)) return false;
  // An embedded NUL would hide the rest of the text from strtod.
  return text.find('\0') == std::string::npos;
}

[[noreturn]] void throw_bad_radius(const std::string& text) {
  throw std::invalid_argument(
      "Invalid init=" + text
      + ": a radius of random initial values must be a finite number, zero "
        "or more.");
}

}  // namespace

init_setting parse_init(const std::string& text) {
  init_setting setting;
  double value = 0;
  bool out_of_range = false;
  if (!whole_number(text, value, out_of_range)) {
    setting.file = text;
    return setting;
  }
  // ERANGE is an overflow to +-HUGE_VAL or an underflow towards 0; only
  // the overflow leaves the finite range.
  if (std::isnan(value) || std::isinf(value) || value < 0
      || (out_of_range && std::fabs(value) > 1))
    throw_bad_radius(text);
  setting.radius = value;
  return setting;
}

}  // namespace cmdvelk
