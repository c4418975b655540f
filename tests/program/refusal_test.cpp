// Runs the driver refuses: each with its message, exit status 1, and no
// file created or changed; the previous run's output.csv stays as it was.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvex_test::file_set;
using korvex_test::run_korvex;
using korvex_test::with_small_data;

// One row of a table of refused commands. The err text is the whole of stderr, so the number of
// line ends that close a message counts too: some end in one, others in two.
struct refusal {
  std::vector<std::string> args;  // "data file=small.data.json" is added
  file_set inputs;                // beside the data and output.csv
  std::string err;
};

// A space follows every word, the last included, so the label can be joined straight to "changed "
// in a failure message.
std::string words_of(const std::vector<std::string>& args) {
  std::string words;
  for (const std::string& a : args) words += a + " ";
  return words;
}

// Runs each case beside the small data set and an earlier output.csv, and expects status 1, the
// exact message and an untouched directory. The checks are non-fatal, so one failing case does not
// hide those after it.
void expect_refused(const std::vector<refusal>& cases) {
  for (const refusal& c : cases) {
    file_set inputs = with_small_data(c.inputs);
    // emplace leaves an output.csv that a case brings itself as it is. The run lists only files
    // whose content differs from the input, so an overwritten output.csv would show up in
    // run.files.
    inputs.emplace("output.csv", "previous results\n");
    std::vector<std::string> args = c.args;
    // The data group goes last, after the case's own words. A "file=" that follows "output" in a
    // case therefore still belongs to the output group, and the one added here to data.
    args.insert(args.end(), {"data", "file=small.data.json"});
    const auto run = run_korvex(args, inputs);
    EXPECT_EQ(1, run.status) << words_of(c.args);
    EXPECT_EQ(c.err, run.err) << words_of(c.args);
    // The message is built only when the check fails, and then the set has at least one file, so
    // begin() can be dereferenced.
    EXPECT_TRUE(run.files.empty())
        << words_of(c.args) << "changed " << run.files.begin()->first;
  }
}

// A sampling output file's shape, small enough to read in the test: the
// sampler's columns, then the model's parameters in its order.
const std::string fitted_header
    = "lp__,accept_stat__,beta_mu.1,phi_mu.1,beta_sd.1,phi_sd.1,beta.1.1,"
      "beta.1.2,beta.1.3,beta.1.4,phi.1.1,phi.1.2,phi.1.3,phi.1.4\n";

// The settings contradict each other here, so no case needs input files of its own. The
// num_warmup=0 case names no adapt setting: it is refused because adaptation is engaged unless
// engaged=0 is given.
TEST(program_refusal, settings_no_run_can_honour) {
  expect_refused({
      {{"sample", "adapt", "engaged=0", "save_metric=1"},
       {},
       "Saving the adapted metric (save_metric=1) can only be enabled when "
       "adaptation is engaged (adapt engaged=1)\n\n"},
      // These would leave empty metric files behind.
      {{"sample", "adapt", "save_metric=1", "algorithm=fixed_param"},
       {},
       "Saving the adapted metric (save_metric=1) is unavailable for the "
       "fixed_param sampler, which adapts no metric.\n\n"},
      {{"sample", "adapt", "save_metric=1", "algorithm=hmc", "engine=static"},
       {},
       "Saving the adapted metric (save_metric=1) is unavailable for the "
       "'static' HMC engine.\n\n"},
      {{"sample", "num_warmup=0"},
       {},
       "The number of warmup samples (num_warmup) must be greater than zero "
       "if adaptation is enabled.\n\n"},
      {{"sample", "num_chains=4", "algorithm=hmc", "engine=static"},
       {},
       "Argument 'num_chains' is unavailable for the 'static' HMC engine.\n"},
  });
}

// The value of init is either a radius or a file name, and these cases lie on both sides of that
// line. A value that reads as a number throughout is judged as a radius; anything else is opened
// as a file.
TEST(program_refusal, initial_values_that_are_neither_radius_nor_file) {
  // The shared end of the radius messages; each case puts the value in front of it as it was
  // typed, so 1e400 is quoted as such and not as infinity.
  const std::string bound
      = ": a radius of random initial values must be a finite number, zero "
        "or more.\n";
  // 1e400 is beyond the largest double, about 1.8e308, so it fails as not finite, like inf. With
  // num_chains=2 the name inits.json stands for inits_1.json and inits_2.json; only the first is
  // supplied, so the message names both.
  expect_refused({
      {{"sample", "init=-1"}, {}, "Invalid init=-1" + bound},
      {{"sample", "init=nan"}, {}, "Invalid init=nan" + bound},
      {{"sample", "init=inf"}, {}, "Invalid init=inf" + bound},
      {{"sample", "init=1e400"}, {}, "Invalid init=1e400" + bound},
      // A name that begins with a number names a file.
      {{"sample", "init=2chains.json"},
       {},
       "Can't open specified file, \"2chains.json\"\n\n"},
      {{"sample", "num_chains=2", "init=inits.json"},
       {{"inits_1.json", "{}"}},
       "Found \"inits_1.json\" but cannot open \"inits_2.json\"\n\n"},
  });
}

// For each method the cases go from a missing argument to a file that opens but does not fit. The
// model has 12 parameters (4 group values, 4 beta and 4 phi), so a CSV with only beta_mu.1 and
// beta_sd.1 mismatches, and so does a params_r of 2 values. fitted_header has all 12 and gets past
// the column check, which leaves the absent fit_2.csv as the reason for refusal.
TEST(program_refusal, method_inputs_missing_or_unusable) {
  expect_refused({
      {{"generate_quantities"},
       {},
       "Missing fitted_params argument, cannot run generate_quantities "
       "without fitted sample.\n"},
      {{"generate_quantities", "fitted_params=fit.json"},
       {{"fit.json", "{}"}},
       "Fitted params file must be a CSV file.\n"},
      {{"generate_quantities", "fitted_params=fit.csv"},
       {},
       "Can't open specified file, \"fit.csv\"\n\n"},
      {{"generate_quantities", "fitted_params=fit.csv"},
       {{"fit.csv", "lp__,accept_stat__,beta_mu.1,beta_sd.1\n1,2,3,4\n"}},
       "Mismatch between model and fitted_parameters csv file "
       "\"fit.csv\"\n\n"},
      {{"generate_quantities", "fitted_params=fit.csv", "num_chains=2"},
       {{"fit_1.csv", fitted_header}},
       "Can't open specified file, \"fit_2.csv\"\n\n"},
      {{"laplace"},
       {},
       "Missing mode argument, cannot get laplace sample without parameter "
       "estimates theta-hat\n"},
      {{"laplace", "mode=mode.txt"},
       {{"mode.txt", ""}},
       "Mode file must be CSV or JSON, found mode.txt\n\n"},
      {{"laplace", "mode=fit.csv"},
       {{"fit.csv", "# method = sample (Default)\n" + fitted_header}},
       "CSV file is not output from Velk optimization\n\n"},
      {{"log_prob"},
       {},
       "No input parameter files provided, cannot calculate log probability "
       "density.\n"},
      {{"log_prob", "constrained_params=a.json", "unconstrained_params=b.json"},
       {{"a.json", "{}"}, {"b.json", "{}"}},
       "Cannot specify both input files of both constrained and "
       "unconstrained parameter values.\n"},
      {{"log_prob", "unconstrained_params=u.json"},
       {{"u.json", "{\"params_r\": [1, 2]}"}},
       "Incorrect number of unconstrained parameters provided! Model has 12 "
       "parameters but 2 were found.\n"},
      {{"log_prob", "unconstrained_params=u.json"},
       {{"u.json", "{\"theta\": [1, 2]}"}},
       "Unconstrained parameters file has no variable 'params_r' with "
       "unconstrained parameter values!\n"},
  });
}

// The first two cases and the init case rely on output.csv being the default output name, and
// "./output.csv" shows that another spelling of the same path is caught. The directory nodir is
// not among the inputs, so it does not exist when the output file is to be created.
TEST(program_refusal, file_names_that_clash_or_cannot_be_written) {
  expect_refused({
      {{"log_prob", "constrained_params=output.csv"},
       {},
       "Filename conflict, constrained_params file output.csv and output "
       "file names are identical, must be different.\n\n"},
      {{"log_prob", "unconstrained_params=./output.csv"},
       {},
       "Filename conflict, unconstrained_params file ./output.csv and output "
       "file names are identical, must be different.\n\n"},
      {{"sample", "output", "diagnostic_file=output.csv"},
       {},
       "Filename conflict, output file output.csv and diagnostic file "
       "output.csv are the same file, must be different.\n\n"},
      {{"sample", "init=output.csv"},
       {},
       "Filename conflict, init file output.csv and output file output.csv "
       "are the same file, must be different.\n\n"},
      {{"sample", "output", "file=small.data.json"},
       {},
       "Filename conflict, data file small.data.json and output file "
       "small.data.json are the same file, must be different.\n\n"},
      {{"sample", "output", "file=out/"},
       {},
       "Ill-formed output filename out/\n\n"},
      {{"sample", "output", "file=nodir/out.csv"},
       {},
       "Can't create output file, \"nodir/out.csv\": No such file or "
       "directory\n\n"},
  });
}

TEST(program_refusal, data_the_model_cannot_use) {
  // These two runs call run_korvex directly because expect_refused adds a valid data file to each
  // command. Here the directory is empty, so the open itself fails.
  const auto missing = run_korvex({"sample", "data", "file=missing.json"});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("Can't open specified file, \"missing.json\"\n\n", missing.err);
  EXPECT_TRUE(missing.files.empty());

  // An empty JSON object opens and parses, so the refusal comes later, when the model looks up its
  // first missing variable, nSubjects. data.json is left as it was and so does not count as a
  // changed file.
  const auto empty = run_korvex({"sample", "data", "file=data.json"},
                                {{"data.json", "{}"}});
  EXPECT_EQ(1, empty.status);
  EXPECT_EQ(
      "Exception: variable does not exist; processing stage=data "
      "initialization; variable name=nSubjects; base type=int (in "
      "'korvex.velk', line 2, column 2 to column 25)\n",
      empty.err);
  EXPECT_TRUE(empty.files.empty());
}

}  // namespace
