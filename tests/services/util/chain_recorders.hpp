#ifndef VELK_TESTS_SERVICES_UTIL_CHAIN_RECORDERS_HPP
#define VELK_TESTS_SERVICES_UTIL_CHAIN_RECORDERS_HPP

// Writers that keep what a chain sends them at full precision, and samplers
// and callbacks whose behaviour a runner test can see.

#include <Eigen/Core>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/base_mcmc.hpp>

namespace velk_test {

// Every call in order: "names", "row", "blank" or "text: ..."; the rows
// and the header themselves apart.
class row_recorder : public velk::callbacks::writer {
 public:
  std::vector<std::string> events;
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;

  void operator()(const std::vector<std::string>& names) override {
    events.emplace_back("names");
    header = names;
  }
  void operator()(const std::vector<double>& row) override {
    events.emplace_back("row");
    rows.push_back(row);
  }
  void operator()() override { events.emplace_back("blank"); }
  void operator()(const std::string& text) override {
    events.push_back("text: " + text);
  }

  // The column of the rows named `name`.
  std::vector<double> column(const std::string& name) const {
    std::size_t j = 0;
    while (j < header.size() && header[j] != name) ++j;
    if (j == header.size()) throw std::out_of_range("no column " + name);
    std::vector<double> c;
    for (const auto& r : rows) c.push_back(r.at(j));
    return c;
  }
};

// The adapted-metric record: its keys in order and its three values.
class metric_recorder : public velk::callbacks::structured_writer {
 public:
  std::vector<std::string> calls;
  double stepsize = 0;
  std::string metric_type;
  Eigen::VectorXd diag;
  Eigen::MatrixXd dense;

  using velk::callbacks::structured_writer::begin_record;
  using velk::callbacks::structured_writer::write;
  void begin_record() override { calls.emplace_back("begin"); }
  void end_record() override { calls.emplace_back("end"); }
  void write(const std::string& key, double value) override {
    calls.push_back(key);
    stepsize = value;
  }
  void write(const std::string& key, const std::string& value) override {
    calls.push_back(key);
    metric_type = value;
  }
  void write(const std::string& key,
             const Eigen::Matrix<double, -1, 1>& values) override {
    calls.push_back(key);
    diag = values;
  }
  void write(const std::string& key,
             const Eigen::Matrix<double, -1, -1>& values) override {
    calls.push_back(key);
    dense = values;
  }
};

// A sampler whose draw k has log density k, so that a row tells which
// iteration it came from; one sampler column, "k__".
class counting_sampler : public velk::mcmc::base_mcmc {
 public:
  int transitions = 0;
  velk::mcmc::sample transition(velk::mcmc::sample& s,
                                velk::callbacks::logger&) override {
    ++transitions;
    return velk::mcmc::sample(s.params(), transitions, 0.5);
  }
  void get_sampler_param_names(std::vector<std::string>& names) override {
    names.emplace_back("k__");
  }
  void get_sampler_params(std::vector<double>& values) override {
    values.push_back(transitions);
  }
  void write_sampler_state(velk::callbacks::writer& writer) override {
    writer("state after " + std::to_string(transitions));
  }
};

// Counts its calls and throws std::runtime_error on call number stop_at.
class stopping_interrupt : public velk::callbacks::interrupt {
 public:
  explicit stopping_interrupt(int stop_at = -1) : stop_at(stop_at) {}
  int calls = 0;
  int stop_at;
  void operator()() override {
    if (++calls == stop_at) throw std::runtime_error("interrupted");
  }
};

}  // namespace velk_test

#endif
