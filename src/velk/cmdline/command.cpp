/*
 * Runs the program from the command line to the exit code. The words are parsed into the argument
 * tree, the file names are checked, the configuration is printed, and then data, model and inits
 * are loaded in that order. One run_state carries all of it into run_method, and the profiling
 * table is written last.
 */
#include <velk/cmdline/command.hpp>

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/stream_logger.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/cmdline/argument_parser.hpp>
#include <velk/cmdline/argument_tree.hpp>
#include <velk/cmdline/arguments/arg_seed.hpp>
#include <velk/cmdline/check_file_config.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_num_chains.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/cmdline/model_entry.hpp>
#include <velk/cmdline/open_file_limit.hpp>
#include <velk/cmdline/run_files.hpp>
#include <velk/cmdline/run_state.hpp>
#include <velk/cmdline/write_profiling.hpp>
#include <velk/math/rev/core/init_threadpool_tbb.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace cmdvelk {

namespace {

// The seed the run uses: the one given, or the one the tree drew from the
// clock when the seed was left at -1.
unsigned int run_seed(argument_parser& parser) {
  // The cast gives null both when the setting is absent and when it is not an arg_seed, so one
  // test covers both.
  auto* seed = dynamic_cast<arg_seed*>(get_arg(parser, "random", "seed"));
  if (seed == nullptr) throw std::invalid_argument("encountered nullptr");
  return seed->seed();
}

void write_profile_file(argument_parser& parser, int sig_figs) {
  const velk::math::profile_map& profiles = get_velk_profile_data();
  // Returning before the stream is opened means a run without profiles neither creates the file
  // nor truncates an existing one.
  if (profiles.empty()) return;
  std::ofstream output(
      get_arg_val<std::string>(parser, "output", "profile_file"));
  // At -1 the stream keeps its default precision.
  if (sig_figs >= 0) output.precision(sig_figs);
  write_profiling(output, profiles);
}

}  // namespace

// Returns 1 when parsing fails, 0 after help, otherwise the code from run_method. Exceptions, such
// as the std::invalid_argument of check_file_config, are not caught here and reach the caller.
int command(int argc, const char* argv[]) {
  velk::callbacks::stream_writer info(std::cout);
  velk::callbacks::stream_writer err(std::cerr);
  velk::callbacks::stream_logger logger(std::cout, std::cout, std::cout,
                                        std::cerr, std::cerr);
  velk::callbacks::interrupt interrupt;

  argument_tree tree;
  argument_parser parser(tree.arguments());
  const int parsed = parser.parse_args(argc, argv, info, err);
  if (parsed == 64) {
    // Without words the parser has printed the usage.
    if (argc > 1)
      std::cerr << "Failed to parse command arguments, cannot run model."
                << std::endl;
    return 1;
  }
  if (parsed != 0) {
    std::cerr << "Unexpected failure, quitting." << std::endl;
    return 1;
  }
  if (parser.help_flag()) return 0;

  get_arg_val<int>(parser, "num_threads");
  velk::math::init_threadpool_tbb(1);

  const auto id = static_cast<unsigned int>(get_arg_val<int>(parser, "id"));
  const unsigned int num_chains = get_num_chains(parser);
  // Counted before any name is formed: num_chains may be 2^31 - 1.
  reserve_open_files(count_outputs(list_outputs(parser, num_chains)));
  // Must precede loading the data and running the method, so that a name clash is reported before
  // an output could overwrite an input.
  check_file_config(parser, num_chains, id);
  parser.print(info);
  info();

  // The same seed goes to the model and to the run state.
  const unsigned int seed = run_seed(parser);
  std::shared_ptr<velk::io::var_context> data
      = get_var_context(get_arg_val<std::string>(parser, "data", "file"));
  velk::model::model_base& model = new_model(*data, seed, &std::cout);

  run_state state(parser, model, logger, interrupt, id, num_chains, seed);
  check_metric_request(state);
  state.read_inits();
  const int code = run_method(state);

  // Profiles are read after the method has run, and the table is written whatever code it
  // returned.
  write_profile_file(parser, state.sig_figs);
  return code;
}

}  // namespace cmdvelk
