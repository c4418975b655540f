#ifndef VELK_CALLBACKS_LOGGER_HPP
#define VELK_CALLBACKS_LOGGER_HPP

#include <sstream>
#include <string>

namespace velk {
namespace callbacks {

// Messages at five levels. The base discards every message.
class logger {
 public:
  virtual ~logger() {}

  virtual void debug(const std::string& /*message*/) {}
  virtual void debug(const std::stringstream& /*message*/) {}

  virtual void info(const std::string& /*message*/) {}
  virtual void info(const std::stringstream& /*message*/) {}

  virtual void warn(const std::string& /*message*/) {}
  virtual void warn(const std::stringstream& /*message*/) {}

  virtual void error(const std::string& /*message*/) {}
  virtual void error(const std::stringstream& /*message*/) {}

  virtual void fatal(const std::string& /*message*/) {}
  virtual void fatal(const std::stringstream& /*message*/) {}
};

}  // namespace callbacks
}  // namespace velk

#endif
