// The open-file limit of a run with many output files.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::file_names;
using korvex_test::file_set;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

// A run that needs more files open at once than the process may hold
// raises its soft limit to the hard one, or refuses before any file is
// touched.
TEST(program_open_files, raised_to_the_hard_limit_or_refused_first) {
  const std::vector<std::string> args
      = with_data({"sample", "algorithm=fixed_param", "num_chains=100",
                   "num_samples=1"},
                  {"output", "file=o.csv"});
  const file_set inputs = with_small_data({{"o_1.csv", "earlier o_1.csv\n"}});

  korvex_test::run_limits low;
  low.open_files_soft = 64;
  low.open_files_hard = 64;
  const auto refused = run_korvex(args, inputs, {}, low);
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ(
      "This run needs 116 files open at once (100 output files and 16 for "
      "the program itself), but the process may open at most 64 (its hard "
      "limit of open files).\n\n",
      refused.err);
  EXPECT_EQ(std::vector<std::string>{}, file_names(refused.files));

  korvex_test::run_limits raised;
  raised.open_files_soft = 64;
  raised.open_files_hard = 1024;
  const auto run = run_korvex(args, inputs, {}, raised);
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ(100u, run.files.size());
  for (int i = 1; i <= 100; ++i) {
    const std::string name = "o_" + std::to_string(i) + ".csv";
    ASSERT_EQ(1u, run.files.count(name)) << name;
    EXPECT_EQ(2u, csv_lines(run.files.at(name)).size()) << name;
  }
}

}  // namespace
