/*
 * Opens files by name and turns failures into std::invalid_argument with the name in the message,
 * except in open_input, whose caller must test the stream.
 */
#include <velk/cmdline/file_streams.hpp>

#include <fcntl.h>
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
  // A failed stat counts as no directory, so a missing name goes on to the open, which then fails.
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void throw_cannot_create(const std::string& name, int reason) {
  std::stringstream msg;
  msg << "Can't create output file, \"" << name << "\": "
      << std::strerror(reason) << std::endl;
  throw std::invalid_argument(msg.str());
}

int safe_create(const std::string& name) {
  const int fd
      = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // errno is copied into the argument before building the message can change it.
  if (fd < 0) throw_cannot_create(name, errno);
  return fd;
}

std::ifstream open_input(const std::string& name) {
  std::ifstream stream;
  // A directory opens for reading on Linux and then reads as nothing.
  if (!is_directory(name)) stream.open(name);
  return stream;
}

std::ifstream safe_open(const std::string& name) {
  // Without this test the empty name would fail to open and raise.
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
