// Help, usage and the parser's refusals, as a user sees them from the shell.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvex_test::run_korvex;
using korvex_test::with_small_data;

// Reads a golden file from the source tree through its stream buffer, so blanks and line ends
// arrive unchanged for an exact comparison. A file that cannot be opened gives an empty string, so
// a wrong name shows up as a mismatch with the program's output and not as a message about the
// path.
std::string cmdline_golden(const std::string& name) {
  std::ifstream in(std::filesystem::path(KORVEX_SOURCE_DIR) / "tests"
                   / "cmdline" / "golden" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(program_usage, no_arguments_print_the_usage_and_fail_quietly) {
  const auto run = run_korvex({});
  // The usage text goes to standard output although the run fails, so the status alone tells a
  // caller of the failure.
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(cmdline_golden("usage.txt"), run.out);
  EXPECT_EQ("", run.err);
  EXPECT_TRUE(run.files.empty());
}

TEST(program_usage, help_words_end_the_run_before_any_data_is_read) {
  // The data file does not exist: help must not look at it.
  const auto help_all
      = run_korvex({"help-all", "data", "file=missing.json"}, {});
  EXPECT_EQ(0, help_all.status);
  EXPECT_EQ(cmdline_golden("help_all.txt"), help_all.out);
  EXPECT_EQ("", help_all.err);
  EXPECT_TRUE(help_all.files.empty());

  const auto help = run_korvex({"sample", "help"});
  EXPECT_EQ(0, help.status);
  // The position must be 0, not merely found: the help has to open with this text, while whatever
  // follows it is left open.
  EXPECT_EQ(0u, help.out.find(
                    "sample\n"
                    "  Bayesian inference with Markov Chain Monte Carlo\n"
                    "  Valid subarguments: num_samples, num_warmup, "
                    "save_warmup, thin, adapt, algorithm, num_chains\n"))
      << help.out;
  EXPECT_TRUE(help.files.empty());

  const auto info = run_korvex({"info"});
  EXPECT_EQ(0, info.status);
  EXPECT_EQ(
      "velk_version_major = 1\nvelk_version_minor = 0\n"
      "velk_version_patch = 0\nVELK_THREADS=false\nVELK_MPI=false\n"
      "VELK_OPENCL=false\nVELK_NO_RANGE_CHECKS=false\nVELK_CPP_OPTIMS=false\n",
      info.out);
  EXPECT_TRUE(info.files.empty());
}

TEST(program_usage, invalid_values_and_unclaimed_words_are_refused) {
  // One rejected command line and all it writes to standard error. The text is compared whole, so
  // a changed line or an additional warning fails the case.
  struct refusal {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string failed
      = "Failed to parse command arguments, cannot run model.\n";
  // -3 breaks an inclusive lower bound of 0, 1.5 lies above the upper end 1 of delta's range, and
  // abc is no number at all. In the later case delta=0.5 is within that range, but is refused
  // because it stands directly under sample, without adapt before it.
  const std::vector<refusal> cases = {
      {{"sample", "num_samples=-3"},
       "-3 is not a valid value for \"num_samples\"\n"
       "  Valid values: 0 <= num_samples\n"
           + failed},
      {{"sample", "thin=abc"},
       "abc is not a valid value for \"thin\"\n  Valid values: 0 < thin\n"
           + failed},
      {{"sample", "adapt", "delta=1.5"},
       "1.5 is not a valid value for \"delta\"\n"
       "  Valid values: 0.100000 <= delta <= 1.000000\n"
           + failed},
      {{"sample", "algorithm=foo"},
       "foo is not a valid value for \"algorithm\"\n"
       "  Valid values: hmc, fixed_param\n"
           + failed},
      {{"sample", "num_threads=2"},
       "2 is not a valid value for \"num_threads\"\n"
       "  Valid values: num_threads == 1\n"
           + failed},
      // A word another group claims, with the configurations it may mean.
      {{"sample", "delta=0.5"},
       "delta=0.5 is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=sample adapt delta=<double>\n"
           + failed},
      {{"sampel"},
       "sampel is either mistyped or misplaced.\n"
       "A method must be specified!\n"
           + failed},
  };
  for (const refusal& c : cases) {
    const auto run = run_korvex(c.args, with_small_data());
    // The same checks run for every case, so the joined words tell which command line failed.
    std::string words;
    for (const std::string& a : c.args) words += a + " ";
    EXPECT_EQ(1, run.status) << words;
    EXPECT_EQ(c.err, run.err) << words;
    EXPECT_EQ("", run.out) << words;
    EXPECT_TRUE(run.files.empty()) << words;
  }
}

}  // namespace
