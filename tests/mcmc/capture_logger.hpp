/*
 * Gathers log messages in memory so that a test can compare or count them afterwards. Both
 * overloads of each level go through one helper that appends the level and the text to a public
 * vector; a stream is first reduced to its text. No method here clears that vector, so counts
 * build up over the logger's life.
 */
#ifndef VELK_TESTS_MCMC_CAPTURE_LOGGER_HPP
#define VELK_TESTS_MCMC_CAPTURE_LOGGER_HPP

#include <velk/callbacks/logger.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace velk_test {

// Keeps every message with its level, in the order received.
class capture_logger : public velk::callbacks::logger {
 public:
  struct entry {
    std::string level;
    std::string message;
    // Level and text must both match, so comparing two vectors of entries checks order, level and
    // wording together.
    bool operator==(const entry& o) const {
      return level == o.level && message == o.message;
    }
  };
  std::vector<entry> entries;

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

  int count(const std::string& level) const {
    int k = 0;
    // Each comparison adds 1 or 0; a level that was never logged, or is misspelt, gives 0.
    for (const entry& e : entries) k += e.level == level;
    return k;
  }

 private:
  void add(const char* level, const std::string& m) {
    entries.push_back({level, m});
  }
};

// Being in the namespace of entry lets gtest find it when printing a failed comparison. The quotes
// keep an empty message visible, as in error: "".
inline std::ostream& operator<<(std::ostream& os,
                                const capture_logger::entry& e) {
  return os << e.level << ": \"" << e.message << "\"";
}

// The five lines of a proposal rejected because of `issue`.
inline std::vector<capture_logger::entry> rejection_lines(
    const std::string& issue) {
  // The closing empty message is an entry too, so one rejection adds 5 to count("error").
  return {{"error",
           "Informational Message: The current Metropolis proposal is about "
           "to be rejected because of the following issue:"},
          {"error", issue},
          {"error",
           "If this warning occurs sporadically, such as for highly "
           "constrained variable types like covariance matrices, then the "
           "sampler is fine,"},
          {"error",
           "but if this warning occurs often then your model may be either "
           "severely ill-conditioned or misspecified."},
          {"error", ""}};
}

}  // namespace velk_test

#endif
