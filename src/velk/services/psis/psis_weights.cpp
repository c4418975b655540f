#include <velk/services/psis/psis_weights.hpp>

#include <sstream>
#include <stdexcept>

namespace velk {
namespace services {
namespace psis {
namespace internal {

void throw_bad_psis_arguments(long num_ratios, long tail_len) {
  std::stringstream msg;
  msg << "velk::services::psis::psis_weights: ";
  if (num_ratios == 0)
    msg << "no log ratios were given; at least one is needed";
  else
    msg << "tail length is " << tail_len
        << ", but must be less than the number of log ratios ("
        << num_ratios << ")";
  throw std::invalid_argument(msg.str());
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk
