#ifndef VELK_TESTS_SERVICES_SAMPLE_SERVICE_OUTPUTS_HPP
#define VELK_TESTS_SERVICES_SAMPLE_SERVICE_OUTPUTS_HPP

// The writers of one or several chains as the driver hands them to the
// sampling services, over string streams whose text the tests read back,
// and the comparisons that ignore what depends on the clock.

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/math/rev/core/init_threadpool_tbb.hpp>

namespace velk_test {

using text_writer = velk::callbacks::unique_stream_writer<std::stringstream>;
using text_json_writer = velk::callbacks::json_writer<std::stringstream>;

// Every chain's init, sample, diagnostic and metric writers, in the
// per-chain vectors the multi-chain services take; element i's text is
// read back with sample_text(i) and so on. Init rows go to a text writer
// too, so that a test sees the initial values.
class chain_outputs {
 public:
  // sig_figs as the driver takes it: -1 keeps the streams' default.
  explicit chain_outputs(std::size_t num_chains, int sig_figs = -1) {
    for (std::size_t i = 0; i < num_chains; ++i) {
      init.push_back(make_text(init_streams, sig_figs));
      sample.push_back(make_text(sample_streams, sig_figs));
      diagnostic.push_back(make_text(diagnostic_streams, sig_figs));
      auto metric_stream = std::make_unique<std::stringstream>();
      metric_streams.push_back(metric_stream.get());
      metric.emplace_back(std::move(metric_stream));
    }
  }

  std::string init_text(std::size_t i) const { return init_streams[i]->str(); }
  std::string sample_text(std::size_t i) const {
    return sample_streams[i]->str();
  }
  std::string diagnostic_text(std::size_t i) const {
    return diagnostic_streams[i]->str();
  }
  // Complete only once the writer is gone or the record closed.
  std::string metric_text(std::size_t i) const {
    return metric_streams[i]->str();
  }

  std::vector<text_writer> init;
  std::vector<text_writer> sample;
  std::vector<text_writer> diagnostic;
  std::vector<text_json_writer> metric;

 private:
  static text_writer make_text(std::vector<std::stringstream*>& streams,
                               int sig_figs) {
    auto stream = std::make_unique<std::stringstream>();
    if (sig_figs >= 0) stream->precision(sig_figs);
    streams.push_back(stream.get());
    return text_writer(std::move(stream), "# ");
  }

  std::vector<std::stringstream*> init_streams, sample_streams,
      diagnostic_streams, metric_streams;
};

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The lines that hold no clock readings: timing blocks and the gradient
// timing of the initial-value search are left out.
inline std::vector<std::string> timeless(
    const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.find("seconds") == std::string::npos) kept.push_back(line);
  return kept;
}

inline std::vector<std::string> timeless(const std::string& text) {
  return timeless(split_lines(text));
}

// The scheduler as the driver fixes it: one thread, so that chains run one
// after another in index order.
inline void one_thread() { velk::math::init_threadpool_tbb(1); }

}  // namespace velk_test

#endif
