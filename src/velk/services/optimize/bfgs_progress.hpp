#ifndef VELK_SERVICES_OPTIMIZE_BFGS_PROGRESS_HPP
#define VELK_SERVICES_OPTIMIZE_BFGS_PROGRESS_HPP

#include <velk/callbacks/logger.hpp>

#include <cstdint>
#include <string>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

// The progress table of the quasi-Newton optimize services.

// Before the first step and before every step whose number is a multiple
// of refresh; `iteration` is the number of steps taken so far.
inline bool header_due(std::uint64_t iteration, int refresh) {
  return refresh > 0 &&
         (iteration == 0 ||
          (iteration + 1) % static_cast<std::uint64_t>(refresh) == 0);
}

// After step k when k + 1 is a multiple of refresh, and after every step
// that leaves a note or ends the run.
inline bool line_due(std::uint64_t iteration, int refresh, int code,
                     const std::string& note) {
  return refresh > 0 && (code != 0 || !note.empty() || iteration == 0 ||
                         (iteration + 1) % static_cast<std::uint64_t>(refresh) ==
                             0);
}

void log_progress_header(callbacks::logger& logger);

// One row of the table, its columns under the header's words.
void log_progress_line(callbacks::logger& logger, std::uint64_t iteration,
                       double lp, double step_norm, double gradient_norm,
                       double alpha, double alpha0, std::uint64_t evaluations,
                       const std::string& note);

// The two closing lines for a termination code, at error level for a
// negative code and at info otherwise; returns the service's result.
int log_termination(callbacks::logger& logger, int code,
                    const std::string& text);

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
