#ifndef VELK_CMDLINE_TO_STRING_HPP
#define VELK_CMDLINE_TO_STRING_HPP

#include <string>

namespace cmdvelk {
namespace internal {

// Values as the tree prints them.
inline std::string to_string(const std::string& value) { return value; }
inline std::string to_string(bool value) { return value ? "true" : "false"; }
// As a stream with default settings prints it: six significant digits,
// trailing zeros dropped (0.05, 6.28319, 1e-08, 1e+07).
std::string to_string(double value);
inline std::string to_string(int value) { return std::to_string(value); }
inline std::string to_string(long long value) { return std::to_string(value); }
inline std::string to_string(unsigned int value) {
  return std::to_string(value);
}

// printf's "%f": fixed, six decimals (0.1 is 0.100000).
std::string to_fixed_string(double value);

}  // namespace internal
}  // namespace cmdvelk

#endif
