/*
 * Builds the "data" group around a single file argument, so the path is given as two words, "data
 * file=<path>".
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_DATA_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_DATA_HPP

#include <velk/cmdline/arguments/arg_data_file.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// The data input.
class arg_data : public categorical_argument {
 public:
  arg_data() : categorical_argument("data", "Input data options") {
    add(std::make_unique<arg_data_file>());
  }
};

}  // namespace cmdvelk

#endif
