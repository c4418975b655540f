/*
 * Writes one progress line to the logger for selected iterations and stays silent for the rest.
 * Bad counts raise an error first, even on iterations that would log nothing.
 */
#include <velk/variational/print_progress.hpp>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace velk {
namespace variational {
namespace {

// The positivity check's text for a 64-bit count.
void check_positive_count(const char* function, const char* name,
                          std::int64_t value) {
  if (value > 0) return;
  std::ostringstream msg;
  msg << function << ": " << name << " is " << value
      << ", but must be positive!";
  throw std::domain_error(msg.str());
}

}  // namespace

void print_progress(std::int64_t m, std::int64_t /*start*/,
                    std::int64_t finish, std::int64_t refresh, bool tune,
                    const std::string& prefix, const std::string& suffix,
                    callbacks::logger& logger) {
  static const char* function = "velk::variational::print_progress";
  check_positive_count(function, "Final iteration", finish);
  // Must precede the modulus below, since m % 0 is undefined.
  check_positive_count(function, "Refresh rate", refresh);
  if (!(m == 1 || m == finish || m % refresh == 0)) return;

  // For finish 2000, log10 is about 3.3 and the width 4. Iteration 150 then shows as " 150 / 2000
  // [  7%]", as 15000 / 2000 truncates to 7.
  const int width = static_cast<int>(
      std::ceil(std::log10(static_cast<double>(finish))));
  std::stringstream line;
  line << prefix << "Iteration: " << std::setw(width) << m << " / " << finish
       << " [" << std::setw(3) << (100 * m) / finish << "%] "
       << (tune ? " (Adaptation)" : " (Sampling)") << suffix;
  logger.info(line);
}

}  // namespace variational
}  // namespace velk
