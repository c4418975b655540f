#include <velk/cmdline/to_string.hpp>

#include <cstdio>

namespace cmdvelk {
namespace internal {

std::string to_string(double value) {
  // A default stream formats doubles as "%.*g" with precision 6; calling
  // that directly saves building a stream and its locale per value.
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.6g", value);
  return buffer;
}

std::string to_fixed_string(double value) {
  // Wide enough for any double in fixed notation with six decimals.
  char buffer[400];
  std::snprintf(buffer, sizeof(buffer), "%f", value);
  return buffer;
}

}  // namespace internal
}  // namespace cmdvelk
