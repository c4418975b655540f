/*
 * Defines a text leaf of the "output" group, with its default given twice: as the empty string and
 * as the quoted text that shows it.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_DIAGNOSTIC_FILE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_DIAGNOSTIC_FILE_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// The diagnostic file; empty for none.
class arg_diagnostic_file : public singleton_argument<std::string> {
 public:
  arg_diagnostic_file()
      : singleton_argument<std::string>(
            "diagnostic_file",
            "Auxiliary output file for diagnostic information", "", "\"\"",
            "Path to existing file") {}
};

}  // namespace cmdvelk

#endif
