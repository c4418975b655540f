/*
 * Formats the optimizer's progress table and its closing message, sending finished lines to the
 * logger. The column widths in log_progress_line follow the spacing of the header text, so the two
 * must change together.
 */
#include <velk/services/optimize/bfgs_progress.hpp>

#include <velk/services/optimize/result_code.hpp>

#include <iomanip>
#include <sstream>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

void log_progress_header(callbacks::logger& logger) {
  logger.info(
      "    Iter      log prob        ||dx||      ||grad||       alpha      "
      "alpha0  # evals  Notes ");
}

void log_progress_line(callbacks::logger& logger, std::uint64_t iteration,
                       double lp, double step_norm, double gradient_norm,
                       double alpha, double alpha0, std::uint64_t evaluations,
                       const std::string& note) {
  std::stringstream line;
  line << " " << std::setw(7) << iteration << "  ";
  // Precision persists until changed, while setw applies to the next field only. Six significant
  // digits print -1234.5678 as -1234.57; the widths are minimums, so a longer value shifts the
  // rest of its row.
  line << std::setprecision(6);
  line << std::setw(12) << lp << "  ";
  line << std::setw(12) << step_norm << "  ";
  line << std::setw(12) << gradient_norm << "  ";
  line << std::setprecision(4);
  line << std::setw(10) << alpha << "  ";
  line << std::setw(10) << alpha0 << "  ";
  line << std::setw(7) << evaluations << "  ";
  line << note << " ";
  logger.info(line);
}

int log_termination(callbacks::logger& logger, int code,
                    const std::string& text) {
  // Zero counts as normal termination; only a negative code yields run_failed.
  if (code < 0) {
    logger.error("Optimization terminated with error: ");
    logger.error("  " + text);
    return run_failed;
  }
  logger.info("Optimization terminated normally: ");
  logger.info("  " + text);
  return run_succeeded;
}

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk
