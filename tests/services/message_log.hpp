#ifndef VELK_TESTS_SERVICES_MESSAGE_LOG_HPP
#define VELK_TESTS_SERVICES_MESSAGE_LOG_HPP

#include <velk/callbacks/logger.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace velk_test {

// A logger that keeps every message in order as "level: text", so that a
// test compares the whole sequence, levels included, in one assertion.
class message_log : public velk::callbacks::logger {
 public:
  std::vector<std::string> messages;

  void debug(const std::string& m) override { add("debug", m); }
  void debug(const std::stringstream& m) override { add("debug", m.str()); }
  void info(const std::string& m) override { add("info", m); }
  void info(const std::stringstream& m) override { add("info", m.str()); }
  void warn(const std::string& m) override { add("warn", m); }
  void warn(const std::stringstream& m) override { add("warn", m.str()); }
  void error(const std::string& m) override { add("error", m); }
  void error(const std::stringstream& m) override { add("error", m.str()); }
  void fatal(const std::string& m) override { add("fatal", m); }
  void fatal(const std::stringstream& m) override { add("fatal", m.str()); }

 private:
  void add(const char* level, const std::string& text) {
    messages.push_back(std::string(level) + ": " + text);
  }
};

}  // namespace velk_test

#endif
