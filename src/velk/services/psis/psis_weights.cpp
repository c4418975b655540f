/*
 * Builds the message texts for psis_weights: one function throws for unusable arguments, the other
 * two return warnings. Neither warning function logs; the caller passes the text to its logger.
 */
#include <velk/services/psis/psis_weights.hpp>

#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace velk {
namespace services {
namespace psis {
namespace internal {

void throw_bad_psis_arguments(long num_ratios, long tail_len) {
  std::stringstream msg;
  msg << "velk::services::psis::psis_weights: ";
  // Zero ratios is tested first, so 0 ratios with a tail of 10 reports the missing ratios, not the
  // tail length.
  if (num_ratios == 0)
    msg << "no log ratios were given; at least one is needed";
  else
    msg << "tail length is " << tail_len
        << ", but must be less than the number of log ratios ("
        << num_ratios << ")";
  throw std::invalid_argument(msg.str());
}

std::string too_few_finite_ratios_warning(long num_finite, long num_ratios,
                                          long tail_len) {
  std::stringstream msg;
  // One more than the tail is needed because the cutoff is a ratio too: a tail of 20 asks for 21.
  msg << "In PSIS Weight Calculation: Only " << num_finite << " of the "
      << num_ratios << " log ratios are finite, fewer than the "
      << tail_len + 1 << " needed for a tail of " << tail_len
      << " and its cutoff. Returning non-pareto smoothed weights.";
  return msg.str();
}

std::string pareto_k_warning(double k) {
  // Negated so that NaN, which fails every comparison, also returns the empty string.
  if (!(k > 0.7)) return std::string();
  std::stringstream msg;
  // Two significant digits: 1.234 prints as 1.2.
  msg << "Pareto k value (" << std::setprecision(2) << k
      << ") is greater than 0.7. Importance resampling was not able to "
      << "improve the approximation, which may indicate that the "
      << "approximation itself is poor.";
  return msg.str();
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk
