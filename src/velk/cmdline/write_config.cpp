/*
 * Gathers version, model name, time, parsed arguments and compile information and sends them to a
 * writer in a fixed order. The text forms first wrap the caller's writer in escaping_writer, so
 * all their parts pass through one escaping step. The structured form opens a record, writes its
 * members and closes it. Both full forms read the clock at their own call, so their start times
 * can differ.
 */
#include <velk/cmdline/write_config.hpp>

#include <velk/cmdline/escape_control.hpp>
#include <velk/cmdline/write_velk.hpp>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace cmdvelk {

namespace internal {

std::string format_utc(std::time_t seconds) {
  std::tm utc{};
  // gmtime_r fills the caller's own tm and returns null when the year does not fit, which becomes
  // an exception.
  if (::gmtime_r(&seconds, &utc) == nullptr)
    throw std::runtime_error("could not convert calendar time to UTC time");
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 print as 2026-03; widening before the
  // addition keeps a huge year from overflowing int.
  std::snprintf(text, sizeof(text), "%lld-%02d-%02d %02d:%02d:%02d UTC",
                static_cast<long long>(utc.tm_year) + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

}  // namespace internal

namespace {

// Passes every line on with its control characters escaped, so that each
// line of a comment block starts with the writer's prefix whatever the
// values hold.
class escaping_writer : public velk::callbacks::writer {
 public:
  explicit escaping_writer(velk::callbacks::writer& out) : out_(out) {}

  // Names and number rows pass through unchanged; only the message form is escaped.
  void operator()(const std::vector<std::string>& names) override {
    out_(names);
  }
  void operator()(const std::vector<double>& state) override { out_(state); }
  void operator()() override { out_(); }
  void operator()(const std::string& message) override {
    out_(escape_control(message));
  }

 private:
  velk::callbacks::writer& out_;
};

}  // namespace

void write_model(velk::callbacks::writer& w, const std::string& model_name) {
  w("model = " + model_name);
}

std::string current_datetime() {
  const auto since_epoch
      = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
  // Integer division drops the fraction of a second: 1999999999 ns gives second 1.
  return internal::format_utc(
      static_cast<std::time_t>(since_epoch / 1000000000));
}

void write_datetime(velk::callbacks::writer& w) {
  w("start_datetime = " + current_datetime());
}

void write_compile_info(velk::callbacks::writer& w,
                        const velk::model::model_base& model) {
  for (const std::string& line : model.model_compile_info()) w(line);
}

void write_compile_info(velk::callbacks::structured_writer& w,
                        const velk::model::model_base& model) {
  for (const std::string& line : model.model_compile_info()) {
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    // The 3 is the length of " = "; as the first match splits the line, "a = b = c" gives key "a"
    // and value "b = c".
    w.write(line.substr(0, equals), line.substr(equals + 3));
  }
}

void write_config(velk::callbacks::writer& w, argument_parser& parser,
                  const velk::model::model_base& model) {
  escaping_writer escaped(w);
  write_velk(escaped);
  write_model(escaped, model.model_name());
  write_datetime(escaped);
  parser.print(escaped, "");
  write_compile_info(escaped, model);
}

void write_diagnostic_config(velk::callbacks::writer& w,
                             argument_parser& parser,
                             const velk::model::model_base& model) {
  escaping_writer escaped(w);
  write_velk(escaped);
  write_model(escaped, model.model_name());
  parser.print(escaped, "");
}

void write_config(velk::callbacks::structured_writer& w,
                  argument_parser& parser,
                  const velk::model::model_base& model) {
  w.begin_record();
  write_velk(w);
  w.write("model_name", model.model_name());
  w.write("start_datetime", current_datetime());
  parser.print(w);
  w.write("mpi_enabled", false);
  write_compile_info(w, model);
  w.end_record();
}

}  // namespace cmdvelk
