// A run that fails before its first result leaves every file as it was,
// one that fails later keeps the whole rows it wrote, and no file is made
// that the run does not write.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::fields_of;
using korvex_test::file_names;
using korvex_test::file_set;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

// Names the failing case in assertion messages, since the loop below runs many commands through
// the same checks.
std::string words_of(const std::vector<std::string>& args) {
  std::string words;
  for (const std::string& a : args) words += a + " ";
  return words;
}

// What an earlier run with output file=keep.csv and diagnostic_file=d.csv
// may have left: per-chain, per-path, metric, configuration and diagnostic
// files.
file_set earlier_results() {
  file_set files;
  // Each file's text contains its own name, so a file that was emptied, rewritten or given
  // another's content differs from what was put there.
  for (const char* name :
       {"keep.csv", "keep_1.csv", "keep_2.csv", "keep_metric.json",
        "keep_metric_1.json", "keep_metric_2.json", "keep_config.json",
        "keep_path_1.csv", "keep_path_4.csv", "d.csv", "d_1.csv", "d_2.csv",
        "d.json", "d_path_1.json", "d_path_4.json"})
    files[name] = std::string("earlier ") + name + "\n";
  return files;
}

// The small example's sampling header, without draws.
const std::string fitted_header
    = "lp__,accept_stat__,beta_mu.1,phi_mu.1,beta_sd.1,phi_sd.1,beta.1.1,"
      "beta.1.2,beta.1.3,beta.1.4,phi.1.1,phi.1.2,phi.1.3,phi.1.4\n";

// The range (-2, 2) is that of the default init=2. It appears although init names a file, because
// bad.json gives beta_sd only and the other parameters are still drawn at random.
const std::string partial_init
    = "Partial user-specified initialization failed. Initialization of non "
      "user specified parameters between (-2, 2) failed after 100 attempts. "
      "\n Try specifying full initial values, reducing the range of "
      "constrained values, or reparameterizing the model.\n"
      "Initialization failed.\n";

// The bounds echo the init=1e308 of the cases that expect this text.
const std::string random_init
    = "Initialization between (-1e+308, 1e+308) failed after 100 attempts. "
      "\n Try specifying initial values, reducing ranges of constrained "
      "values, or reparameterizing the model.\nInitialization failed.\n";

// The message of each of four paths that fail, in order.
std::string paths_failed(const std::string& each) {
  std::string text;
  // The messages count paths from 0, unlike the output files, whose names run from keep_path_1.csv
  // to keep_path_4.csv. Four is the number of paths when num_paths is not given.
  for (int i = 0; i < 4; ++i)
    text += each + "Pathfinder iteration: " + std::to_string(i)
            + " failed.\n";
  return text;
}

TEST(program_failed_run, leaves_every_earlier_file_as_it_was) {
  struct failed_case {
    std::vector<std::string> args;  // the method's words
    file_set inputs;                // beside the data and the earlier files
    std::string err;
  };
  const file_set bad_init{{"bad.json", "{\"beta_sd\": [-0.1]}"}};
  // The model has 12 parameters, the columns of fitted_header after lp__ and accept_stat__, and
  // the file in this case gives 3 values. The case after it gives 12, so it passes the size check
  // and fails on the -1 instead.
  const std::string metric_size
      = "Cannot get inverse Euclidean metric from input file.\n"
        "Caught exception: \n"
        "mismatch in dimension declared and found in context; processing "
        "stage=read diag inv metric; variable name=inv_metric; position=0; "
        "dims declared=(12); dims found=(3)\n"
        "Initialization failure\n";
  // The laplace case needs a genuine mode file, so that draws=0 is what stops it. This run must
  // come first, because the table below copies its output.
  const auto optimum = run_korvex(
      with_data({"optimize"}, {"output", "file=mode.csv", "random", "seed=3"}),
      with_small_data());
  ASSERT_EQ(0, optimum.status) << optimum.err;
  // The cases stop at different stages: initial values, metric file, settings, fitted draws. The
  // num_samples case overflows a 32-bit int, as 2147483647 + 10 = 2147483657. The two log_prob
  // rows holding nan have the full 14 fields; the first fails while its values are unconstrained,
  // the second only in the density, where phi_mu.1 and phi.1.1 are nan. The last case drops the
  // header's newline and adds ",log_li", so the file ends in the middle of a column name.
  const std::vector<failed_case> cases = {
      {{"sample", "adapt", "save_metric=1", "init=bad.json"},
       bad_init,
       partial_init},
      {{"optimize", "init=bad.json"}, bad_init, partial_init},
      {{"variational", "init=bad.json"}, bad_init, partial_init},
      {{"pathfinder", "save_single_paths=1", "init=bad.json"},
       bad_init,
       paths_failed(partial_init)},
      {{"diagnose", "init=bad.json"}, bad_init, partial_init},
      {{"sample", "num_chains=2", "adapt", "save_metric=1", "init=bad.json"},
       bad_init,
       partial_init},
      // Random initial values, every one of which fails.
      {{"sample", "adapt", "save_metric=1", "init=1e308"}, {}, random_init},
      {{"optimize", "init=1e308"}, {}, random_init},
      {{"pathfinder", "save_single_paths=1", "init=1e308"},
       {},
       paths_failed(random_init)},
      {{"sample", "algorithm=hmc", "metric_file=m.json"},
       {{"m.json", "{\"inv_metric\": [1, 1, 1]}"}},
       metric_size},
      {{"sample", "algorithm=hmc", "metric_file=m.json"},
       {{"m.json", "{\"inv_metric\": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1]}"}},
       "Inverse Euclidean metric not positive definite.\n"
       "Initialization failure\n"},
      {{"sample", "algorithm=hmc", "metric_file=m.json"},
       {{"m.json", "not JSON"}},
       "Error in JSON parsing \nat offset 1: \nInvalid value.\n\n"},
      {{"sample", "num_samples=2147483647", "num_warmup=10"},
       {},
       "num_warmup + num_samples is 2147483657, but must be less than or "
       "equal to 2147483647\n"},
      {{"laplace", "mode=mode.csv", "draws=0"},
       {{"mode.csv", optimum.files.at("mode.csv")}},
       "Number of draws must be > 0; found draws = 0\n"},
      {{"generate_quantities", "fitted_params=f.csv"},
       {{"f.csv", fitted_header}},
       "Empty set of draws from fitted model.\n"},
      {{"log_prob", "constrained_params=f.csv"},
       {{"f.csv", fitted_header + "0,0,nan,nan,nan,nan,nan,nan,nan,nan,nan,"
                                  "nan,nan,nan\n"}},
       "Exception: lub_free: Bounded variable is nan, but must be in the "
       "interval [0, 10] (in 'korvex.velk', line 29, column 2 to column "
       "53)\nBad or missing parameter values, cannot unconstrain.\n\n"},
      {{"log_prob", "constrained_params=f.csv"},
       {{"f.csv", fitted_header + "0,0,1,nan,1,1,1,1,1,1,nan,0,0,0\n"}},
       "Error during log_prob calculation:\n"
       "Exception: normal_lpdf: Random variable is nan, but must be not nan! "
       "(in 'korvex.velk', line 56, column 6 to column 51)\n\n"},
      // A header alone, or a file cut inside its header line, holds no
      // values to evaluate.
      {{"log_prob", "constrained_params=f.csv"},
       {{"f.csv", fitted_header}},
       "The constrained_params file \"f.csv\" holds no parameter values (no "
       "rows below its header), cannot calculate log probability "
       "density.\n"},
      {{"log_prob", "constrained_params=f.csv"},
       {{"f.csv", fitted_header.substr(0, fitted_header.size() - 1)
                      + ",log_li"}},
       "The constrained_params file \"f.csv\" holds no parameter values (no "
       "rows below its header), cannot calculate log probability "
       "density.\n"},
  };
  for (const failed_case& c : cases) {
    file_set inputs = with_small_data(earlier_results());
    // The cases' own files (bad.json, m.json, mode.csv, f.csv) share no name with the earlier
    // results, so nothing is displaced here.
    inputs.insert(c.inputs.begin(), c.inputs.end());
    // The output, diagnostic and configuration files are all requested, so opening any of them
    // before the failure would disturb an earlier file or make a new one.
    const auto run = run_korvex(
        with_data(c.args, {"output", "file=keep.csv", "diagnostic_file=d.csv",
                           "save_cmdvelk_config=1", "random", "seed=3"}),
        inputs);
    EXPECT_EQ(1, run.status) << words_of(c.args);
    EXPECT_EQ(c.err, run.err) << words_of(c.args);
    // An empty list means that the run neither made a file nor changed one of the earlier ones.
    EXPECT_EQ(std::vector<std::string>{}, file_names(run.files))
        << words_of(c.args);
  }
}

// Runs that get as far as comment lines (the configuration, adaptation
// notes, a table heading) but fail before any result: those lines are held
// back, and every earlier file stays as it was.
TEST(program_failed_run, leaves_earlier_files_when_it_fails_before_a_result) {
  struct late_case {
    std::vector<std::string> args;     // the method's words
    std::vector<std::string> more;     // after the data
    std::vector<std::string> earlier;  // files that exist beforehand
    std::string err;
  };
  // A mode of the density without the Jacobian: laplace, which takes the
  // Jacobian, finds its Hessian not negative definite there.
  const auto optimum = run_korvex(
      with_data({"optimize"}, {"random", "seed=1", "output", "file=opt.csv"}),
      with_small_data());
  ASSERT_EQ(0, optimum.status) << optimum.err;
  const std::string dropped
      = "velk::variational::normal_meanfield::calc_grad: The number of "
        "dropped evaluations has reached its maximum amount (10). Your model "
        "may be either severely ill-conditioned or misspecified.\n";
  const std::string no_start
      = "Optimization terminated with error: Line search failed to achieve "
        "a sufficient decrease, no more progress can be made Optimization "
        "failed to start, pathfinder cannot be run.\n";
  const std::vector<late_case> cases = {
      // Adaptation finishes; the first gradient ascent step fails.
      {{"variational", "init=20"},
       {"random", "seed=1", "output", "file=o.csv"},
       {"o.csv"},
       dropped},
      {{"variational", "init=20"},
       {"random", "seed=1", "output", "file=o.csv", "diagnostic_file=dg.csv"},
       {"o.csv", "dg.csv"},
       dropped},
      {{"pathfinder", "num_paths=1", "init=20"},
       {"random", "seed=3", "output", "file=o.csv", "diagnostic_file=dg.json"},
       {"o.csv", "dg.json"},
       no_start},
      {{"laplace", "mode=opt.csv", "draws=20"},
       {"output", "file=o.csv", "diagnostic_file=ld.json"},
       {"o.csv", "ld.json"},
       "Laplace approximation: the Hessian of the log density at the mode is "
       "not negative definite, so the mode is not a local maximum and no "
       "normal approximation exists there. Check that the mode comes from a "
       "converged optimization with the same jacobian setting.\n"},
      // Four paths, none of which can take a step: neither the combined
      // files nor any path's own are touched.
      {{"pathfinder", "init_alpha=1e300", "save_single_paths=1"},
       {"random", "seed=3", "output", "file=o.csv", "diagnostic_file=dg.json"},
       {"o.csv", "o_path_1.csv", "o_path_2.csv", "o_path_3.csv",
        "o_path_4.csv", "dg.json", "dg_path_1.json", "dg_path_2.json",
        "dg_path_3.json", "dg_path_4.json"},
       paths_failed(no_start)},
  };
  for (const late_case& c : cases) {
    file_set inputs
        = with_small_data({{"opt.csv", optimum.files.at("opt.csv")}});
    for (const std::string& name : c.earlier)
      inputs[name] = "earlier " + name + "\n";
    const auto run = run_korvex(with_data(c.args, c.more), inputs);
    const std::string words = words_of(c.args) + words_of(c.more);
    EXPECT_EQ(1, run.status) << words;
    EXPECT_EQ(c.err, run.err) << words;
    EXPECT_EQ(std::vector<std::string>{}, file_names(run.files)) << words;
  }
}

// A gradient test that finds errors has still finished: it exits with 1,
// yet its table is the result and replaces the earlier file.
TEST(program_failed_run,
     a_gradient_test_with_errors_replaces_the_earlier_file) {
  const auto run = run_korvex(
      with_data({"diagnose", "test=gradient", "error=1e-12"},
                {"random", "seed=1", "output", "file=o.csv"}),
      with_small_data({{"o.csv", "earlier o.csv\n"}}));
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  ASSERT_EQ(std::vector<std::string>{"o.csv"}, file_names(run.files));
  const std::string& csv = run.files.at("o.csv");
  EXPECT_EQ(std::string::npos, csv.find("earlier")) << csv;
  // The table as printed, from the log density to the last parameter's
  // row, is in the file as comment lines.
  const std::vector<std::string> out = korvex_test::lines_of(run.out);
  std::size_t first = 0;
  while (first < out.size()
         && out[first].find("Log probability=") == std::string::npos)
    ++first;
  ASSERT_LT(first + 2, out.size()) << run.out;
  ASSERT_EQ(" param idx           value           model     finite diff"
            "           error",
            out[first + 2]);
  std::string table;
  for (std::size_t i = first; i < first + 15 && i < out.size(); ++i)
    table += "# " + out[i] + "\n";
  EXPECT_EQ(0u, out.at(first + 14).find("        11 ")) << run.out;
  EXPECT_NE(std::string::npos, csv.find("\n" + table)) << csv;
  EXPECT_EQ('\n', csv.back());
}

// A run that fails after its first row keeps its complete rows.
TEST(program_failed_run, keeps_the_rows_written_before_the_failure) {
  // 14 fields to match fitted_header: two for lp__ and accept_stat__, eight ones up to beta.1.4,
  // and four zeros for phi. Two such rows succeed before the third, whose nan values stop the
  // density calculation.
  const std::string good = "0,0,1,1,1,1,1,1,1,1,0,0,0,0\n";
  const auto run = run_korvex(
      with_data({"log_prob", "constrained_params=f.csv"},
                {"output", "file=keep.csv"}),
      with_small_data({{"keep.csv", "earlier keep.csv\n"},
                       {"keep_config.json", "earlier\n"},
                       {"f.csv", fitted_header + good + good
                                     + "0,0,1,nan,1,1,1,1,1,1,nan,0,0,0\n"}}));
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(0u, run.err.find("Error during log_prob calculation:\n"))
      << run.err;
  // keep.csv is replaced because rows were written to it. keep_config.json stays as it was, since
  // this run does not ask for a configuration file.
  ASSERT_EQ(std::vector<std::string>{"keep.csv"}, file_names(run.files));
  const std::string& csv = run.files.at("keep.csv");
  const std::vector<std::string> rows = csv_lines(csv);
  // The header and the two good rows; the failing third row must leave nothing behind, not even a
  // part of a line.
  ASSERT_EQ(3u, rows.size()) << csv;
  EXPECT_EQ(0u, rows[0].find("lp__,g_beta_mu.1,"));
  // Equal input rows have to give equal results.
  EXPECT_EQ(rows[1], rows[2]);
  // lp__ and one g_ column for each of the 12 parameters.
  EXPECT_EQ(13u, fields_of(rows[1]).size());
  // The last row must be complete to its line end, which the count of rows alone would not show.
  EXPECT_EQ('\n', csv.back());
}

// Only what the run writes becomes a file: the per-path diagnostic files
// that nothing writes without save_single_paths are not made, and earlier
// ones stay.
TEST(program_failed_run, no_file_is_made_that_the_run_does_not_write) {
  const auto run = run_korvex(
      with_data({"pathfinder", "num_draws=10", "num_psis_draws=10",
                 "max_lbfgs_iters=10"},
                {"output", "file=keep.csv", "diagnostic_file=d.csv", "random",
                 "seed=3"}),
      with_small_data(earlier_results()));
  ASSERT_EQ(0, run.status) << run.err;
  // The per-path CSV files are written even without save_single_paths; the diagnostic files are
  // not. The earlier d.csv and d_path_1.json were among the inputs, so their absence from this
  // exact list shows that they were left alone, as were the metric and configuration files.
  EXPECT_EQ((std::vector<std::string>{"keep.csv", "keep_path_1.csv",
                                      "keep_path_2.csv", "keep_path_3.csv",
                                      "keep_path_4.csv"}),
            file_names(run.files));
}

}  // namespace
