#ifndef VELK_CMDLINE_CHECK_FILE_CONFIG_HPP
#define VELK_CMDLINE_CHECK_FILE_CONFIG_HPP

#include <velk/cmdline/argument_parser.hpp>

namespace cmdvelk {

// Checks the file names of the parsed run before any file is read or
// created; every failure is std::invalid_argument with a message ending in
// a newline:
// - an ill-formed output or diagnostic file name (file::
//   validate_output_filename);
// - a fitted_params, mode, constrained_params or unconstrained_params name
//   similar to the output file name (file::check_approx_same_file):
//     Filename conflict, <argument> file <name> and output file names are
//     identical, must be different.
// - an output file that cannot be created, its directory missing or not
//   writable, or the name of a directory:
//     Can't create output file, "<name>": <reason>
// - two files of list_run_files, an output and another output or an
//   input, that are one file on disk: the same path however written
//   (./out.csv, out.csv, dir/../out.csv), through a symbolic link, or a
//   hard link of the other:
//     Filename conflict, <role> file <name> and <role> file <name> are the
//     same file, must be different.
//   Devices and pipes (/dev/null) may be named more than once.
void check_file_config(argument_parser& parser, unsigned int num_chains,
                       unsigned int first_id);

// The same with the run's own chain count (get_num_chains) and first id.
void check_file_config(argument_parser& parser);

}  // namespace cmdvelk

#endif
