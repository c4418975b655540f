#ifndef VELK_MATH_ERR_ELEMENTWISE_ERROR_HPP
#define VELK_MATH_ERR_ELEMENTWISE_ERROR_HPP

#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velk {
namespace math {
namespace internal {

// Streams every piece in order and raises std::domain_error.
template <typename... Pieces>
[[noreturn]] __attribute__((noinline, cold)) void
elementwise_throw_domain_error(const Pieces&... pieces) {
  std::ostringstream msg;
  (msg << ... << pieces);
  throw std::domain_error(msg.str());
}

// name[i + 1, j + 1]
std::string make_iter_name(const char* name, std::size_t i, std::size_t j);

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
