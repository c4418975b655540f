#ifndef VELK_CMDLINE_ARGUMENTS_ARG_DATA_FILE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_DATA_FILE_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// The data file; empty for a model without data.
class arg_data_file : public singleton_argument<std::string> {
 public:
  arg_data_file()
      : singleton_argument<std::string>("file", "Input data file", "", "\"\"",
                                        "Path to existing file") {}
};

}  // namespace cmdvelk

#endif
