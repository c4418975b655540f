/*
 * Joins one message line per name, with line ends between them but none after the last, into a
 * single exception.
 */
#include <velk/cmdline/init_writers.hpp>

namespace cmdvelk {

void throw_incomplete(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string msg;
  for (const std::string& name : names) {
    if (!msg.empty()) msg += '\n';
    msg += "Error writing output file \"" + name
           + "\": the file is incomplete.";
  }
  throw std::invalid_argument(msg);
}

}  // namespace cmdvelk
