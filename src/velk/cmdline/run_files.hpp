#ifndef VELK_CMDLINE_RUN_FILES_HPP
#define VELK_CMDLINE_RUN_FILES_HPP

#include <velk/cmdline/argument_parser.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// One kind of output file of a run: `count` files named as
// file::make_filenames(base, tag, suffix, count, first id) names them,
// which the driver holds in the writers of `slot`.
struct output_files {
  enum slot_type {
    sample,           // the per-chain or per-path output CSV files
    diagnostic_csv,   // the per-chain diagnostic CSV files
    diagnostic_json,  // the laplace or per-path diagnostic JSON files
    metric,           // the adapted metric JSON files
    config,           // the configuration JSON file
    combined          // the combined file of several Pathfinder paths
  };
  slot_type slot;
  // The role that names the files in messages: "output", "diagnostic",
  // "adapted metric" or "configuration".
  std::string role;
  std::string base;
  std::string tag;
  std::string suffix;
  unsigned int count;
};

// The output files of the parsed run, in the order the driver creates
// them: the per-chain (or per-path) output and diagnostic files, the
// adapted metric files, the configuration file, the combined Pathfinder
// file. Nothing is named, so a count of 2^31 chains costs nothing here.
std::vector<output_files> list_outputs(argument_parser& parser,
                                       unsigned int num_chains);

// Pathfinder's save_single_paths as the run settles it: true when asked
// for, and for a single path whenever its diagnostics have a file (with
// save_single_paths and no diagnostic file, the output file's name gives
// them one).
bool saves_single_paths(argument_parser& parser, unsigned int num_paths);

// The number of files of the list.
unsigned long long count_outputs(const std::vector<output_files>& outputs);

// A file the run reads or creates, by the name it will be opened with, and
// the role that names it in messages: for outputs that of list_outputs;
// for inputs the argument: "data", "init", "metric_file", "fitted_params",
// "mode", "constrained_params" or "unconstrained_params".
struct run_file {
  std::string name;
  std::string role;
  bool output;
};

// Every file the parsed run will create and every file it may read besides
// the profile file: the outputs of list_outputs, named; then the data
// file, the initial-value and inverse-metric files (with several chains
// both the per-chain names and the common file), the fitted-draws files,
// the mode file and the log_prob parameter files. Raises the errors of
// per_chain_input_files for an init or metric file that several chains
// cannot read.
std::vector<run_file> list_run_files(argument_parser& parser,
                                     unsigned int num_chains,
                                     unsigned int first_id);

}  // namespace cmdvelk

#endif
