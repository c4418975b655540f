#ifndef VELK_TESTS_CMDLINE_FILE_TEST_SUPPORT_HPP
#define VELK_TESTS_CMDLINE_FILE_TEST_SUPPORT_HPP

#include <cmath>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk_test {

// The message of the std::invalid_argument (or the other Error) that f
// raises, or "no exception".
template <typename Error = std::invalid_argument, typename F>
std::string message_of(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "no exception";
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// What is written to standard error while it lives.
class captured_cerr {
 public:
  captured_cerr() : saved(std::cerr.rdbuf(text.rdbuf())) {}
  ~captured_cerr() { std::cerr.rdbuf(saved); }
  captured_cerr(const captured_cerr&) = delete;
  captured_cerr& operator=(const captured_cerr&) = delete;
  std::string str() const { return text.str(); }

 private:
  std::stringstream text;
  std::streambuf* saved;
};

// The toy model's unconstrained values of constrained ones: sigma > 0 by
// log, theta in (-1, 3) by the log-odds of (theta + 1) / 4, theta given
// first index fastest and unconstrained row by row.
inline std::vector<double> toy_unconstrained(
    double mu, double sigma, const std::vector<double>& theta_flat) {
  auto logit4 = [](double t) { return std::log((t + 1) / (3 - t)); };
  return {mu,
          std::log(sigma),
          logit4(theta_flat[0]),
          logit4(theta_flat[2]),
          logit4(theta_flat[1]),
          logit4(theta_flat[3])};
}

}  // namespace velk_test

#endif
