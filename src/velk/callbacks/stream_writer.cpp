/*
 * Passes rows to the shared row helper and writes comment lines itself, all to one stream that
 * must outlive the writer.
 */
#include <velk/callbacks/stream_writer.hpp>

#include <velk/callbacks/write_row.hpp>

namespace velk {
namespace callbacks {

stream_writer::stream_writer(std::ostream& output, const std::string& prefix)
    : output_stream(output), comment_prefix(prefix) {}

void stream_writer::operator()(const std::vector<std::string>& names) {
  internal::write_row(output_stream, names);
}

void stream_writer::operator()(const std::vector<double>& state) {
  internal::write_row(output_stream, state);
}

void stream_writer::operator()() {
  output_stream << comment_prefix << '\n';
  output_stream.flush();
}

// The prefix is written once per call, so after a newline inside the message the text continues
// without it.
void stream_writer::operator()(const std::string& message) {
  output_stream << comment_prefix << message << '\n';
  output_stream.flush();
}

}  // namespace callbacks
}  // namespace velk
