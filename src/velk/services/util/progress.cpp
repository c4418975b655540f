/*
 * Formats the progress line in one place, into a stream supplied by the caller, so that the
 * returned string and the logged line share one layout.
 */
#include <cmath>
#include <iomanip>
#include <sstream>
#include <velk/services/util/progress.hpp>

namespace velk {
namespace services {
namespace util {

namespace {

void write_progress(std::ostream& line, int iteration, int finish, bool warmup,
                    std::size_t chain_id, std::size_t num_chains) {
  if (num_chains != 1) line << "Chain [" << chain_id << "] ";
  // A minimum width: 2000 gives 4, a power of ten one digit less than it
  // has, 1 gives 0.
  const int width = static_cast<int>(std::ceil(std::log10(finish)));
  // The factor 100.0 makes the arithmetic floating-point, which a large iteration cannot overflow
  // as an int product could. The cast truncates: 1999 of 2000 is 99.95 and shows 99, so 100
  // appears only once iteration reaches finish.
  const int percent = static_cast<int>(100.0 * iteration / finish);
  line << "Iteration: " << std::setw(width) << iteration << " / " << finish
       << " [" << std::setw(3) << percent << "%] "
       << (warmup ? " (Warmup)" : " (Sampling)");
}

}  // namespace

std::string progress_line(int iteration, int finish, bool warmup,
                          std::size_t chain_id, std::size_t num_chains) {
  std::stringstream line;
  write_progress(line, iteration, finish, warmup, chain_id, num_chains);
  return line.str();
}

void log_progress(int iteration, int finish, bool warmup, std::size_t chain_id,
                  std::size_t num_chains, callbacks::logger& logger) {
  std::stringstream line;
  write_progress(line, iteration, finish, warmup, chain_id, num_chains);
  logger.info(line);
}

}  // namespace util
}  // namespace services
}  // namespace velk
