/*
 * Declares the string setting called file, output.csv by default; check_file_config reads it and
 * validates the name, which this class leaves unchecked.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_OUTPUT_FILE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_OUTPUT_FILE_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// The output CSV file.
class arg_output_file : public singleton_argument<std::string> {
 public:
  arg_output_file()
      : singleton_argument<std::string>("file", "Output file", "output.csv",
                                        "output.csv", "Path to existing file") {
  }
};

}  // namespace cmdvelk

#endif
