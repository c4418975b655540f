#ifndef VELK_CMDLINE_WRITE_CONFIG_HPP
#define VELK_CMDLINE_WRITE_CONFIG_HPP

#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/cmdline/argument_parser.hpp>
#include <velk/model/model_base.hpp>

#include <ctime>
#include <string>

// The record of how a run was made: the comment block that opens every
// output CSV file and the configuration JSON file.
namespace cmdvelk {

// "model = <name>".
void write_model(velk::callbacks::writer& w, const std::string& model_name);

// The current UTC time as "2026-03-05 07:04:09 UTC", read anew each call.
std::string current_datetime();

// "start_datetime = " and the current time.
void write_datetime(velk::callbacks::writer& w);

// The model's compile-information lines ("key = value"), unchanged.
void write_compile_info(velk::callbacks::writer& w,
                        const velk::model::model_base& model);

// One string member per compile-information line, split at its first
// " = "; a line without " = " is left out.
void write_compile_info(velk::callbacks::structured_writer& w,
                        const velk::model::model_base& model);

// The comment block of an output CSV file: version, model, start time,
// the parsed tree (the seed as used, the drawn one marked " (Default)")
// and the compile information, one line each through the writer, with
// the control characters of the values escaped (escape_control) so that
// every line stays one comment line.
void write_config(velk::callbacks::writer& w, argument_parser& parser,
                  const velk::model::model_base& model);

// The shorter comment block of a diagnostic CSV file, escaped the same
// way: version, model and the parsed tree, without start time and compile
// information.
void write_diagnostic_config(velk::callbacks::writer& w,
                             argument_parser& parser,
                             const velk::model::model_base& model);

// The configuration record: one unnamed record holding the version
// members, "model_name", "start_datetime", the tree (the seed as given, -1
// when drawn), "mpi_enabled" = false and the compile information.
void write_config(velk::callbacks::structured_writer& w,
                  argument_parser& parser,
                  const velk::model::model_base& model);

namespace internal {
// Seconds since the epoch as the UTC text of current_datetime.
std::string format_utc(std::time_t seconds);
}  // namespace internal

}  // namespace cmdvelk

#endif
