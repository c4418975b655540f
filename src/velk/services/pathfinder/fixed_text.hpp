#ifndef VELK_SERVICES_PATHFINDER_FIXED_TEXT_HPP
#define VELK_SERVICES_PATHFINDER_FIXED_TEXT_HPP

#include <cstdio>
#include <string>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// printf's "%f": fixed notation with six decimals (0.1 is 0.100000).
inline std::string fixed_text(double value) {
  // Wide enough for any double in fixed notation.
  char buffer[400];
  std::snprintf(buffer, sizeof(buffer), "%f", value);
  return buffer;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
