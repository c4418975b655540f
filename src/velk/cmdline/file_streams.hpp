#ifndef VELK_CMDLINE_FILE_STREAMS_HPP
#define VELK_CMDLINE_FILE_STREAMS_HPP

#include <fstream>
#include <memory>
#include <string>

namespace cmdvelk {
namespace file {

// Creates (or truncates) an output file. A file that cannot be created
// raises std::invalid_argument
//   Can't create output file, "<name>": <reason>\n
// The stream raises nothing on a failed write: its failure state is
// sticky, and the writer over it reports it through failed() once the
// run's last line is written (see check_written). sig_figs >= 0 sets the
// precision; -1 keeps the default of six significant digits.
std::unique_ptr<std::ofstream> safe_create(const std::string& name,
                                           int sig_figs);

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
