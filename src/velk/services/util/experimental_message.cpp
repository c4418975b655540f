/*
 * Logs a fixed notice through seven info calls, one for each output line, which is why its first
 * sentence is split by hand over two calls.
 */
#include <velk/services/util/experimental_message.hpp>

#include <string>

namespace velk {
namespace services {
namespace util {

void experimental_message(callbacks::logger& logger) {
  const std::string rule(60, '-');
  logger.info(rule);
  logger.info("EXPERIMENTAL ALGORITHM:");
  logger.info(
      "  This procedure has not been thoroughly tested and may be unstable");
  logger.info("  or buggy. The interface is subject to change.");
  logger.info(rule);
  logger.info("");
  logger.info("");
}

}  // namespace util
}  // namespace services
}  // namespace velk
