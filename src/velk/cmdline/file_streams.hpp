#ifndef VELK_CMDLINE_FILE_STREAMS_HPP
#define VELK_CMDLINE_FILE_STREAMS_HPP

#include <fstream>
#include <string>

namespace cmdvelk {
namespace file {

// Raises std::invalid_argument for an output file that cannot be created
// for the reason `reason` (an errno value):
//   Can't create output file, "<name>": <reason>\n
[[noreturn]] void throw_cannot_create(const std::string& name, int reason);

// Creates (or truncates) an output file for writing and returns its
// descriptor, which the caller closes. A file that cannot be created
// raises throw_cannot_create's error.
int safe_create(const std::string& name);

// Opens an input file. A non-empty name that cannot be opened for reading,
// or that names a directory, raises std::invalid_argument
//   Can't open specified file, "<name>"\n
// The empty name gives an unopened stream.
std::ifstream safe_open(const std::string& name);

// Opens a file for reading without raising: a name that cannot be opened,
// or that names a directory, gives an unopened stream.
std::ifstream open_input(const std::string& name);

}  // namespace file
}  // namespace cmdvelk

#endif
