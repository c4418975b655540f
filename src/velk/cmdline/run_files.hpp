#ifndef VELK_CMDLINE_RUN_FILES_HPP
#define VELK_CMDLINE_RUN_FILES_HPP

#include <velk/cmdline/argument_parser.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// A file the run reads or creates, by the name it will be opened with, and
// the role that names it in messages: for outputs "output", "diagnostic",
// "adapted metric" or "configuration"; for inputs the argument: "data",
// "init", "metric_file", "fitted_params", "mode", "constrained_params" or
// "unconstrained_params".
struct run_file {
  std::string name;
  std::string role;
  bool output;
};

// Every file the parsed run will create and every file it may read besides
// the profile file, outputs first, in the order the driver creates them:
// the per-chain (or per-path) output and diagnostic files, the adapted
// metric files, the configuration file, the combined Pathfinder file; then
// the data file, the initial-value and inverse-metric files (with several
// chains both the per-chain names and the common file), the fitted-draws
// files, the mode file and the log_prob parameter files. Raises the errors
// of per_chain_input_files for an init or metric file that several chains
// cannot read.
std::vector<run_file> list_run_files(argument_parser& parser,
                                     unsigned int num_chains,
                                     unsigned int first_id);

}  // namespace cmdvelk

#endif
