#ifndef VELK_SERVICES_UTIL_ELAPSED_SECONDS_HPP
#define VELK_SERVICES_UTIL_ELAPSED_SECONDS_HPP

#include <chrono>

namespace velk {
namespace services {
namespace util {

// The time between two readings of the monotonic clock in seconds, with
// millisecond resolution (truncated), as the timing lines report it.
inline double elapsed_seconds(std::chrono::steady_clock::time_point start,
                              std::chrono::steady_clock::time_point end) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
  return static_cast<double>(ms.count()) / 1000.0;
}

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
