#ifndef VELK_CALLBACKS_STREAM_LOGGER_HPP
#define VELK_CALLBACKS_STREAM_LOGGER_HPP

#include <velk/callbacks/logger.hpp>

#include <ostream>
#include <sstream>
#include <string>

namespace velk {
namespace callbacks {

// A logger that writes each level to its own borrowed stream, one flushed
// line per message, with no level tag or time added.
class stream_logger : public logger {
 public:
  stream_logger(std::ostream& debug, std::ostream& info, std::ostream& warn,
                std::ostream& error, std::ostream& fatal);

  void debug(const std::string& message) override;
  void debug(const std::stringstream& message) override;

  void info(const std::string& message) override;
  void info(const std::stringstream& message) override;

  void warn(const std::string& message) override;
  void warn(const std::stringstream& message) override;

  void error(const std::string& message) override;
  void error(const std::stringstream& message) override;

  void fatal(const std::string& message) override;
  void fatal(const std::stringstream& message) override;

 private:
  std::ostream& debug_stream;
  std::ostream& info_stream;
  std::ostream& warn_stream;
  std::ostream& error_stream;
  std::ostream& fatal_stream;
};

}  // namespace callbacks
}  // namespace velk

#endif
