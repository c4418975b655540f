/*
 * Opens the streams for input and output files and turns a failed open into an exception that
 * names the file. safe_open builds on open_input, which reports failure through an unopened stream
 * instead, for callers that have another file to try.
 */
#include <velk/cmdline/file_streams.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace cmdvelk {
namespace file {

namespace {

bool is_directory(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::unique_ptr<std::ofstream> safe_create(const std::string& name,
                                           int sig_figs) {
  auto stream = std::make_unique<std::ofstream>();
  // Cleared first, so that an error left by an earlier call is not given as the reason.
  errno = 0;
  stream->open(name, std::ios::out | std::ios::trunc);
  if (!stream->is_open()) {
    // Saved at once, because building the message may change errno.
    const int reason = errno;
    std::stringstream msg;
    msg << "Can't create output file, \"" << name << "\"";
    if (reason != 0) msg << ": " << std::strerror(reason);
    msg << std::endl;
    throw std::invalid_argument(msg.str());
  }
  if (sig_figs >= 0) stream->precision(sig_figs);
  return stream;
}

std::ifstream open_input(const std::string& name) {
  std::ifstream stream;
  // A directory opens for reading on Linux and then reads as nothing.
  if (!is_directory(name)) stream.open(name);
  return stream;
}

std::ifstream safe_open(const std::string& name) {
  // The empty name returns before the open, so it does not count as a failure.
  if (name.empty()) return std::ifstream();
  std::ifstream stream = open_input(name);
  if (!stream.is_open()) {
    std::stringstream msg;
    msg << "Can't open specified file, \"" << name << "\"" << std::endl;
    throw std::invalid_argument(msg.str());
  }
  return stream;
}

}  // namespace file
}  // namespace cmdvelk
