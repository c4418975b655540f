// Output that cannot be written ends the run with status 1 and names the
// file, whichever of the run's outputs it is. Each case points that file
// at /dev/full, where every write fails for want of space.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvex_test::run_korvex;
using korvex_test::with_small_data;

TEST(program_write_failure, a_full_device_fails_the_run_for_every_output) {
  struct full_case {
    std::vector<std::string> args;  // the data argument is added
    std::string full;               // the file that is /dev/full
  };
  auto sample = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"sample", "num_samples=5", "num_warmup=5"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<full_case> cases = {
      {sample({"output", "file=full.csv"}), "full.csv"},
      {sample({"num_chains=2", "output", "file=fit.csv"}), "fit_2.csv"},
      {sample({"output", "diagnostic_file=full.csv"}), "full.csv"},
      {sample({"adapt", "save_metric=1", "output", "file=fit.csv"}),
       "fit_metric.json"},
      {sample({"output", "file=fit.csv", "save_cmdvelk_config=1"}),
       "fit_config.json"},
      {{"sample", "algorithm=fixed_param", "num_samples=5", "output",
        "file=full.csv"},
       "full.csv"},
      {{"optimize", "iter=5", "output", "file=full.csv"}, "full.csv"},
      {{"variational", "iter=100", "output_samples=5", "output",
        "file=full.csv"},
       "full.csv"},
      {{"pathfinder", "num_draws=10", "num_psis_draws=10",
        "max_lbfgs_iters=10", "output", "file=full.csv"},
       "full.csv"},
      {{"pathfinder", "num_paths=1", "num_draws=10", "max_lbfgs_iters=10",
        "output", "diagnostic_file=full.json"},
       "full.json"},
      {{"log_prob", "unconstrained_params=u.json", "output", "file=full.csv"},
       "full.csv"},
      {{"diagnose", "output", "file=full.csv"}, "full.csv"},
  };
  for (const full_case& c : cases) {
    std::vector<std::string> args = c.args;
    // A fixed seed: a run that fails before its first result writes
    // nothing, and so fails no write.
    args.insert(args.end(),
                {"data", "file=small.data.json", "random", "seed=3"});
    const auto run = run_korvex(
        args,
        with_small_data({{"u.json", "{\"params_r\": [0, 0.5, 0, 0, 0, 0, 0, "
                                    "0, 0.1, 0.2, 0.3, 0.4]}"}}),
        {{c.full, "/dev/full"}});
    std::string words;
    for (const std::string& a : c.args) words += a + " ";
    EXPECT_EQ(1, run.status) << words;
    const std::string message
        = "Error writing output file \"" + c.full
          + "\": the file is incomplete.\n";
    ASSERT_GE(run.err.size(), message.size()) << words << "\n" << run.err;
    EXPECT_EQ(message, run.err.substr(run.err.size() - message.size()))
        << words << "\n" << run.err;
  }
}

// Every incomplete file is named, each on its own line, not only the
// first.
TEST(program_write_failure, names_every_incomplete_file) {
  // The draws of chains 1 and 3 and the metric of chain 2 are redirected, while chain 2's draws
  // are not, so reporting has to go on past a good file as well as past a failed one.
  const auto run = run_korvex(
      {"sample", "num_samples=5", "num_warmup=5", "num_chains=3", "adapt",
       "save_metric=1", "data", "file=small.data.json", "output",
       "file=fit.csv"},
      with_small_data(),
      {{"fit_1.csv", "/dev/full"},
       {"fit_3.csv", "/dev/full"},
       {"fit_metric_2.json", "/dev/full"}});
  EXPECT_EQ(1, run.status);
  // The order is checked along with the names: the draws files by chain, then the metric file.
  const std::string message
      = "Error writing output file \"fit_1.csv\": the file is incomplete.\n"
        "Error writing output file \"fit_3.csv\": the file is incomplete.\n"
        "Error writing output file \"fit_metric_2.json\": the file is "
        "incomplete.\n";
  ASSERT_GE(run.err.size(), message.size()) << run.err;
  EXPECT_EQ(message, run.err.substr(run.err.size() - message.size()))
      << run.err;
}

}  // namespace
