#ifndef VELK_TESTS_SUPPORT_LEVEL_LOGGER_HPP
#define VELK_TESTS_SUPPORT_LEVEL_LOGGER_HPP

// A logger that keeps every message as "<level>: <text>", in order, and
// whether each came as a string or a text stream.

#include <velk/callbacks/logger.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace velk_test {

class level_logger : public velk::callbacks::logger {
 public:
  std::vector<std::string> lines;
  std::vector<bool> from_stream;

  void debug(const std::string& m) override { add("debug", m, false); }
  void debug(const std::stringstream& m) override {
    add("debug", m.str(), true);
  }
  void info(const std::string& m) override { add("info", m, false); }
  void info(const std::stringstream& m) override { add("info", m.str(), true); }
  void warn(const std::string& m) override { add("warn", m, false); }
  void warn(const std::stringstream& m) override { add("warn", m.str(), true); }
  void error(const std::string& m) override { add("error", m, false); }
  void error(const std::stringstream& m) override {
    add("error", m.str(), true);
  }
  void fatal(const std::string& m) override { add("fatal", m, false); }
  void fatal(const std::stringstream& m) override {
    add("fatal", m.str(), true);
  }

  // The messages of one level, without the tag.
  std::vector<std::string> at(const std::string& level) const {
    std::vector<std::string> out;
    const std::string tag = level + ": ";
    for (const std::string& line : lines)
      if (line.compare(0, tag.size(), tag) == 0)
        out.push_back(line.substr(tag.size()));
    return out;
  }

 private:
  void add(const char* level, const std::string& text, bool stream) {
    lines.push_back(std::string(level) + ": " + text);
    from_stream.push_back(stream);
  }
};

}  // namespace velk_test

#endif
