#ifndef VELK_SERVICES_UTIL_EXPERIMENTAL_MESSAGE_HPP
#define VELK_SERVICES_UTIL_EXPERIMENTAL_MESSAGE_HPP

#include <velk/callbacks/logger.hpp>

namespace velk {
namespace services {
namespace util {

// The banner at the start of a method whose interface may still change:
// a ruled "EXPERIMENTAL ALGORITHM:" notice and two empty lines, at info.
void experimental_message(callbacks::logger& logger);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
