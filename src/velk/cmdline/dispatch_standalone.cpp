// The branches of the method dispatch that start from given values:
// generate_quantities, log_prob and the gradient test.
#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/fitted_params.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_uparams_r.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/cmdline/services_log_prob_grad.hpp>
#include <velk/io/velk_csv.hpp>
#include <velk/services/sample/diagnose.hpp>
#include <velk/services/sample/standalone_gqs.hpp>

#include <Eigen/Core>

#include <exception>
#include <vector>

namespace cmdvelk {
namespace internal {

// Gathers one matrix of draws per input file, and only then opens the outputs and hands the whole
// set to the service, whose code is returned.
int run_generate_quantities(run_state& s) {
  const std::string fitted_params = get_arg_val<std::string>(
      s.parser, "method", "generate_quantities", "fitted_params");
  if (fitted_params.empty())
    throw std::invalid_argument(
        "Missing fitted_params argument, cannot run generate_quantities "
        "without fitted sample.");
  const auto stem_suffix = file::get_basename_suffix(fitted_params);
  if (stem_suffix.second != ".csv")
    throw std::invalid_argument("Fitted params file must be a CSV file.");

  // Only the final ".csv" is cut, so that run.1.csv names itself.
  const std::vector<std::string> files = file::make_input_filenames(
      stem_suffix.first, stem_suffix.second, s.num_chains, s.id);
  const std::vector<std::string> names = get_constrained_param_names(s.model);
  std::vector<Eigen::MatrixXd> draws;
  draws.reserve(files.size());
  for (const std::string& name : files) {
    // Declared inside the loop so that each file starts with an empty table and zeroed offsets.
    velk::io::velk_csv fitted;
    std::size_t col_offset = 0, num_rows = 0, num_cols = 0;
    parse_velk_csv(name, names, fitted, col_offset, num_rows, num_cols);
    // parse_velk_csv reports where the parameter columns start and how large their table is; only
    // that block is kept. push_back stores it as a matrix of its own, so it outlives fitted. With
    // col_offset=7 and num_cols=3, columns 7 to 9 are taken, counted from 0.
    draws.push_back(fitted.samples.block(0, col_offset, num_rows, num_cols));
  }

  s.open_outputs();
  return velk::services::standalone_generate(
      s.model, static_cast<int>(s.num_chains), draws, s.seed, s.interrupt,
      s.logger, s.sample);
}

// Exactly one of the two parameter files must be given; both or neither throws. Whichever it is
// ends up in params, so the evaluation below need not know the source.
int run_log_prob(run_state& s) {
  argument_parser& p = s.parser;
  const std::string unconstrained = get_arg_val<std::string>(
      p, "method", "log_prob", "unconstrained_params");
  const std::string constrained = get_arg_val<std::string>(
      p, "method", "log_prob", "constrained_params");
  const bool jacobian = get_arg_val<bool>(p, "method", "log_prob", "jacobian");

  std::vector<std::vector<double>> params;
  if (!unconstrained.empty()) {
    if (!constrained.empty()) {
      s.msg << "Cannot specify both input files of both "
            << "constrained and unconstrained parameter values.";
      throw std::invalid_argument(s.msg.str());
    }
    params = get_uparams_r(unconstrained, s.model);
  } else {
    if (constrained.empty()) {
      s.msg << "No input parameter files provided, "
            << "cannot calculate log probability density.";
      throw std::invalid_argument(s.msg.str());
    }
    const std::vector<std::string> names
        = get_constrained_param_names(s.model);
    // The suffix alone picks the reader: a .csv file can give many rows of values, while another
    // file is read as a var_context and adds a single vector.
    if (file::get_suffix(constrained) == ".csv") {
      velk::io::velk_csv fitted;
      std::size_t col_offset = 0, num_rows = 0, num_cols = 0;
      parse_velk_csv(constrained, names, fitted, col_offset, num_rows,
                     num_cols);
      // A header alone, or a file cut inside its header line, would give
      // an empty table and a run that seems to have succeeded.
      if (num_rows == 0) {
        s.msg << "The constrained_params file \"" << constrained
              << "\" holds no parameter values (no rows below its header), "
              << "cannot calculate log probability density.";
        throw std::invalid_argument(s.msg.str());
      }
      params = unconstrain_params_csv(s.model, fitted, col_offset, num_rows,
                                      num_cols);
    } else {
      params.push_back(unconstrain_params_var_context(constrained, s.model));
    }
  }

  // The inputs have been read and converted by now, so exceptions from those steps leave before
  // this call and are not turned into code 1 by the try block below.
  s.open_outputs();
  int code = 0;
  // The table goes to the output file below its comment block.
  std::ofstream* output = s.sample[0].get_stream();
  try {
    // The commit is passed as a callback, so it is up to services_log_prob_grad when it runs;
    // nothing is committed here after the call returns.
    if (output != nullptr)
      services_log_prob_grad(s.model, jacobian, params, s.sig_figs, *output,
                             [&s] { s.outputs.commit(); });
  } catch (const std::exception& e) {
    // A failed evaluation is logged and reported as code 1 instead of leaving as an exception.
    s.msg << "Error during log_prob calculation:" << std::endl
          << e.what() << std::endl;
    s.logger.error(s.msg);
    code = 1;
  }
  return code;
}

// Runs only the gradient test; epsilon and error are looked up under that test's path once the
// name has been checked.
int run_diagnose(run_state& s) {
  argument_parser& p = s.parser;
  if (list_value(p, "method", "diagnose", "test") != "gradient") return 1;
  const double epsilon = get_arg_val<double>(p, "method", "diagnose", "test",
                                             "gradient", "epsilon");
  const double error = get_arg_val<double>(p, "method", "diagnose", "test",
                                           "gradient", "error");
  s.open_outputs();
  const int failed_entries = velk::services::diagnose::diagnose(
      s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius, epsilon,
      error, s.interrupt, s.logger, s.init_writers[0], s.sample[0]);
  // The finished test is the method's result, failing entries and all.
  s.outputs.commit();
  // Zero means that no entry failed, which is also the run's success code. An exception from
  // diagnose would skip both the commit and this return.
  return failed_entries;
}

}  // namespace internal
}  // namespace cmdvelk
