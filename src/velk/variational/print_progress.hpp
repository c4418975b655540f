#ifndef VELK_VARIATIONAL_PRINT_PROGRESS_HPP
#define VELK_VARIATIONAL_PRINT_PROGRESS_HPP

#include <velk/callbacks/logger.hpp>

#include <cstdint>
#include <string>

namespace velk {
namespace variational {

// Logs "Iteration: m / finish [pct%]  (Adaptation)" (" (Sampling)" when
// tune is false) between prefix and suffix, when m is 1, finish or a
// multiple of refresh. The counter is right-aligned to
// ceil(log10(finish)) characters, the truncated percentage to 3. Counts are
// 64-bit so that five adaptation trials of any int length fit.
// std::domain_error when finish or refresh is below 1. start is not used.
void print_progress(std::int64_t m, std::int64_t start, std::int64_t finish,
                    std::int64_t refresh, bool tune, const std::string& prefix,
                    const std::string& suffix, callbacks::logger& logger);

}  // namespace variational
}  // namespace velk

#endif
