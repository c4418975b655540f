/*
 * Sends each message to the stream bound to its level. Both overloads of a level end in one
 * helper, so line ending and flushing are the same for all five levels.
 */
#include <velk/callbacks/stream_logger.hpp>

namespace velk {
namespace callbacks {

namespace {

// The flush hands each line on at once, so it does not wait in this stream's buffer if the program
// stops abruptly.
void write_line(std::ostream& output, const std::string& message) {
  output << message << '\n';
  output.flush();
}

}  // namespace

// Only references are kept, so the streams must outlive the logger; one stream may serve several
// levels.
stream_logger::stream_logger(std::ostream& debug, std::ostream& info,
                             std::ostream& warn, std::ostream& error,
                             std::ostream& fatal)
    : debug_stream(debug),
      info_stream(info),
      warn_stream(warn),
      error_stream(error),
      fatal_stream(fatal) {}

void stream_logger::debug(const std::string& message) {
  write_line(debug_stream, message);
}
void stream_logger::debug(const std::stringstream& message) {
  // str() copies the whole buffer whatever the read position and leaves it filled, so a caller
  // reusing the stringstream must empty it first.
  write_line(debug_stream, message.str());
}

void stream_logger::info(const std::string& message) {
  write_line(info_stream, message);
}
void stream_logger::info(const std::stringstream& message) {
  write_line(info_stream, message.str());
}

void stream_logger::warn(const std::string& message) {
  write_line(warn_stream, message);
}
void stream_logger::warn(const std::stringstream& message) {
  write_line(warn_stream, message.str());
}

void stream_logger::error(const std::string& message) {
  write_line(error_stream, message);
}
void stream_logger::error(const std::stringstream& message) {
  write_line(error_stream, message.str());
}

void stream_logger::fatal(const std::string& message) {
  write_line(fatal_stream, message);
}
void stream_logger::fatal(const std::stringstream& message) {
  write_line(fatal_stream, message.str());
}

}  // namespace callbacks
}  // namespace velk
