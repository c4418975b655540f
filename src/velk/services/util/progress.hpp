#ifndef VELK_SERVICES_UTIL_PROGRESS_HPP
#define VELK_SERVICES_UTIL_PROGRESS_HPP

#include <cstddef>
#include <string>
#include <velk/callbacks/logger.hpp>

namespace velk {
namespace services {
namespace util {

// The progress line of a chain at `iteration` of `finish`, for example
// "Iteration:    1 / 2000 [  0%]  (Warmup)", with "Chain [id] " in front
// when the run has more than one chain. The iteration is right-aligned in
// ceil(log10(finish)) columns and the percentage, truncated, in three.
// finish must be positive.
std::string progress_line(int iteration, int finish, bool warmup,
                          std::size_t chain_id, std::size_t num_chains);

// Logs progress_line at info, as one stream.
void log_progress(int iteration, int finish, bool warmup, std::size_t chain_id,
                  std::size_t num_chains, callbacks::logger& logger);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
