/*
 * Builds the "output" group from the file names, the refresh and precision settings and the switch
 * for saving the configuration. Each is a separate leaf, so leaving one out does not affect the
 * rest.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_OUTPUT_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_OUTPUT_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arguments/arg_diagnostic_file.hpp>
#include <velk/cmdline/arguments/arg_output_file.hpp>
#include <velk/cmdline/arguments/arg_output_sig_figs.hpp>
#include <velk/cmdline/arguments/arg_profile_file.hpp>
#include <velk/cmdline/arguments/arg_refresh.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// The output files.
class arg_output : public categorical_argument {
 public:
  arg_output() : categorical_argument("output", "File output options") {
    add(std::make_unique<arg_output_file>());
    add(std::make_unique<arg_diagnostic_file>());
    add(std::make_unique<arg_refresh>());
    add(std::make_unique<arg_output_sig_figs>());
    add(std::make_unique<arg_profile_file>());
    // Off by default. The text for such a file comes from the parser's print for a
    // structured_writer, which walks the whole tree.
    add(std::make_unique<arg_single_bool>(
        "save_cmdvelk_config",
        "Save the CmdVelk configuration (parsed arguments + default values) as "
        "JSON alongside the output files",
        false));
  }
};

}  // namespace cmdvelk

#endif
