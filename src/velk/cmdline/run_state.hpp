#ifndef VELK_CMDLINE_RUN_STATE_HPP
#define VELK_CMDLINE_RUN_STATE_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/cmdline/argument_parser.hpp>
#include <velk/cmdline/output_group.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cmdvelk {

using csv_file_writer = velk::callbacks::unique_stream_writer<std::ofstream>;
using json_file_writer = velk::callbacks::json_writer<std::ofstream>;

// Everything one run holds between parsing and tear-down. Borrows the
// parser, the model, the logger and the interrupt; owns the initial-value
// contexts, every writer and the group of their files.
//
// The output files are set up by open_outputs() alone, which the method's
// branch calls once its checks have passed and its inputs are read, and
// they belong to one output_group: no file is created or truncated before
// the method's first result (a row of values or a block in a CSV file, a
// finished gradient test) or the run's successful end. A run that fails
// before that leaves every file as it was.
class run_state {
 public:
  run_state(argument_parser& parser, velk::model::model_base& model,
            velk::callbacks::logger& logger,
            velk::callbacks::interrupt& interrupt, unsigned int id,
            unsigned int num_chains, unsigned int seed);

  // Reads the initial-value setting and the initial-value files of every
  // chain.
  void read_inits();

  // Sets up the output files of the method (per-chain CSV, diagnostic CSV
  // or JSON, adapted-metric JSON, the configuration file, the combined
  // Pathfinder file), writes the configuration record when asked and the
  // comment blocks of the CSV files. Creates no file: from here on the
  // group waits for the first result.
  void open_outputs();

  // Call once the method has ended with `code`: a successful run (0)
  // commits the group. Then closes every output file, which writes the
  // bytes still pending, and raises std::invalid_argument naming, one line
  // each, every file that could not be created or written whole
  // (output_group::close).
  void finish_outputs(int code);

  argument_parser& parser;
  velk::model::model_base& model;
  velk::callbacks::logger& logger;
  velk::callbacks::interrupt& interrupt;
  // Every multi-part error message of the run is composed here.
  std::stringstream msg;

  const unsigned int id;
  const unsigned int num_chains;
  const unsigned int seed;
  int sig_figs;
  int refresh;
  // Pathfinder's save_single_paths, as open_outputs() settles it.
  bool save_single_paths = false;

  double init_radius = 2;
  std::vector<std::shared_ptr<velk::io::var_context>> init_contexts;

  // Holds every output file; declared before the writers, which it must
  // outlive.
  output_group outputs;

  // Initial values are written nowhere.
  std::vector<velk::callbacks::writer> init_writers;
  velk::callbacks::writer null_writer;
  // One writer per chain or path, without a file when the run writes no
  // such file; the configuration record and the combined file of several
  // Pathfinder paths have one writer when written, none otherwise.
  std::vector<csv_file_writer> sample;
  std::vector<csv_file_writer> diagnostic_csv;
  std::vector<json_file_writer> diagnostic_json;
  std::vector<json_file_writer> metric;
  std::vector<json_file_writer> config;
  std::vector<csv_file_writer> combined;

 private:
  void write_headers();
};

// Whether the selected method is called `name`.
bool method_is(argument_parser& parser, const char* name);

}  // namespace cmdvelk

#endif
