#include <velk/cmdline/to_string.hpp>

#include <cstdio>
#include <sstream>

namespace cmdvelk {
namespace internal {

std::string to_string(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string to_fixed_string(double value) {
  // Wide enough for any double in fixed notation with six decimals.
  char buffer[400];
  std::snprintf(buffer, sizeof(buffer), "%f", value);
  return buffer;
}

}  // namespace internal
}  // namespace cmdvelk
