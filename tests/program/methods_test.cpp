// Optimization, Laplace sampling, variational inference and Pathfinder from
// the shell: the files each writes and what they hold.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::fields_of;
using korvex_test::file_names;
using korvex_test::file_set;
using korvex_test::parameter_names;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

TEST(program_optimize, each_algorithm_writes_its_final_point) {
  for (const std::string algorithm : {"lbfgs", "bfgs", "newton"}) {
    const std::vector<std::string> args
        = with_data({"optimize", "algorithm=" + algorithm, "iter=30"},
                    {"random", "seed=5"});
    const auto run = run_korvex(args, with_small_data());
    ASSERT_EQ(0, run.status) << algorithm << "\n" << run.err;
    ASSERT_EQ(std::vector<std::string>{"output.csv"}, file_names(run.files));
    const std::string csv = run.files.at("output.csv");
    EXPECT_NE(std::string::npos,
              csv.find("# method = optimize\n#   optimize\n#     algorithm = "
                       + algorithm))
        << algorithm;
    const std::vector<std::string> rows = csv_lines(csv);
    ASSERT_EQ(2u, rows.size()) << algorithm;
    EXPECT_EQ(0u, rows[0].find("lp__," + parameter_names + ",log_lik.1.1,"));
    EXPECT_EQ(fields_of(rows[0]).size(), fields_of(rows[1]).size());

    // Every iterate is kept with save_iterations; the last is the point
    // the plain run ends at.
    std::vector<std::string> saving = args;
    saving.insert(saving.begin() + 3, "save_iterations=1");
    const auto iterates = run_korvex(saving, with_small_data());
    ASSERT_EQ(0, iterates.status) << algorithm << "\n" << iterates.err;
    const std::vector<std::string> all
        = csv_lines(iterates.files.at("output.csv"));
    EXPECT_GT(all.size(), 3u) << algorithm;
    EXPECT_EQ(rows.back(), all.back()) << algorithm;
  }
}

TEST(program_laplace, draws_around_the_last_row_of_an_optimize_file) {
  // Twenty L-BFGS steps with the Jacobian end where the log density is
  // locally concave on this data (the full run runs off to a scale of 0).
  const auto optimum = run_korvex(
      with_data({"optimize", "jacobian=1", "iter=20", "save_iterations=1"},
                {"output", "file=opt.csv", "random", "seed=3"}),
      with_small_data());
  ASSERT_EQ(0, optimum.status) << optimum.err;
  const std::vector<std::string> iterates
      = csv_lines(optimum.files.at("opt.csv"));
  ASSERT_GT(iterates.size(), 3u);

  const auto run = run_korvex(
      with_data({"laplace", "mode=opt.csv", "jacobian=1", "draws=5"},
                {"output", "file=lap.csv", "diagnostic_file=lap.json"}),
      with_small_data(optimum.files));
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ((std::vector<std::string>{"lap.csv", "lap.json"}),
            file_names(run.files));
  // The diagnostic record's log density at the mode is the last row's.
  EXPECT_NE(std::string::npos,
            run.files.at("lap.json").find(
                "\"lp_mode\" : " + fields_of(iterates.back()).at(0) + ",\n"))
      << run.files.at("lap.json");
  const std::vector<std::string> rows = csv_lines(run.files.at("lap.csv"));
  ASSERT_EQ(6u, rows.size());
  EXPECT_EQ(0u, rows[0].find("log_p__,log_q__," + parameter_names + ","));

  // No normal approximation at a point that is no maximum: the
  // approximation's 78 is status 1, with the reason.
  const auto saddle = run_korvex(
      with_data({"laplace", "mode=point.json", "draws=5"}),
      with_small_data(
          {{"point.json",
            "{\"beta_mu\": [5], \"phi_mu\": [0.5], \"beta_sd\": [1], "
            "\"phi_sd\": [1], \"beta\": [[5, 5, 5, 5]], "
            "\"phi\": [[0.1, 0.2, 0.3, 0.4]]}"}}));
  EXPECT_EQ(1, saddle.status);
  EXPECT_EQ(0u, saddle.err.find("Laplace approximation: the Hessian of the "
                                "log density at the mode is not negative "
                                "definite"))
      << saddle.err;
}

TEST(program_variational, each_family_writes_its_mean_then_its_draws) {
  for (const std::string algorithm : {"meanfield", "fullrank"}) {
    const auto run = run_korvex(
        with_data({"variational", "algorithm=" + algorithm, "iter=200",
                   "output_samples=7"},
                  {"random", "seed=9"}),
        with_small_data());
    ASSERT_EQ(0, run.status) << algorithm << "\n" << run.err;
    ASSERT_EQ(std::vector<std::string>{"output.csv"}, file_names(run.files));
    const std::string csv = run.files.at("output.csv");
    EXPECT_NE(std::string::npos,
              csv.find("#     algorithm = " + algorithm))
        << algorithm;
    EXPECT_NE(std::string::npos,
              csv.find("\n# Stepsize adaptation complete.\n"));
    const std::vector<std::string> rows = csv_lines(csv);
    ASSERT_EQ(1u + 1u + 7u, rows.size()) << algorithm;
    EXPECT_EQ(0u, rows[0].find("lp__,log_p__,log_g__," + parameter_names));
    // The mean comes first, without log densities.
    EXPECT_EQ(0u, rows[1].find("0,0,0,")) << rows[1];
  }
}

TEST(program_pathfinder, file_sets_of_one_and_of_several_paths) {
  struct file_case {
    std::vector<std::string> pathfinder_args;
    std::vector<std::string> output_args;
    std::vector<std::string> files;
  };
  const std::vector<std::string> per_path_csv{
      "output_path_1.csv", "output_path_2.csv", "output_path_3.csv",
      "output_path_4.csv"};
  const std::vector<file_case> cases = {
      {{"num_paths=1"}, {}, {"output.csv"}},
      {{"num_paths=1", "save_single_paths=1"},
       {},
       {"output.csv", "output.json"}},
      {{"num_paths=1"}, {"diagnostic_file=pd.json"}, {"output.csv", "pd.json"}},
      {{}, {}, {"output.csv"}},
      {{"save_single_paths=1"},
       {},
       {"output.csv", "output_path_1.csv", "output_path_1.json",
        "output_path_2.csv", "output_path_2.json", "output_path_3.csv",
        "output_path_3.json", "output_path_4.csv", "output_path_4.json"}},
      {{},
       {"diagnostic_file=pd.json"},
       {"output.csv", "output_path_1.csv", "output_path_2.csv",
        "output_path_3.csv", "output_path_4.csv", "pd_path_1.json",
        "pd_path_2.json", "pd_path_3.json", "pd_path_4.json"}},
  };
  for (const file_case& c : cases) {
    std::vector<std::string> args{"pathfinder", "num_draws=20",
                                  "num_psis_draws=40", "max_lbfgs_iters=30",
                                  "num_elbo_draws=10"};
    args.insert(args.end(), c.pathfinder_args.begin(), c.pathfinder_args.end());
    std::vector<std::string> more{"output"};
    more.insert(more.end(), c.output_args.begin(), c.output_args.end());
    more.insert(more.end(), {"random", "seed=4"});
    const auto run = run_korvex(with_data(args, more), with_small_data());
    std::string words;
    for (const std::string& a : c.pathfinder_args) words += a + " ";
    for (const std::string& a : c.output_args) words += a + " ";
    ASSERT_EQ(0, run.status) << words << "\n" << run.err;
    EXPECT_EQ(c.files, file_names(run.files)) << words;

    // The output file: the comment block, the header, one row per draw
    // (PSIS resampling draws 40 of the pooled ones) and the timing lines.
    const std::string csv = run.files.at("output.csv");
    EXPECT_EQ(0u, csv.find("# velk_version_major = 1\n")) << words;
    EXPECT_NE(std::string::npos, csv.find("# method = pathfinder\n"));
    const std::vector<std::string> rows = csv_lines(csv);
    const bool one_path = c.pathfinder_args.size() > 0
                          && c.pathfinder_args[0] == "num_paths=1";
    ASSERT_EQ(1u + (one_path ? 20u : 40u), rows.size()) << words;
    EXPECT_EQ(0u, rows[0].find("lp_approx__,lp__," + parameter_names + ","));
    EXPECT_TRUE(std::regex_search(
        csv, std::regex("# Elapsed Time: [0-9.]+ seconds \\(Pathfinders?\\)")))
        << words;
    for (const std::string& name : c.files)
      if (name.find("_path_") != std::string::npos
          && name.find(".csv") != std::string::npos)
        EXPECT_EQ(21u, csv_lines(run.files.at(name)).size()) << name;
  }
}

TEST(program_pathfinder, warns_when_psis_would_draw_more_than_the_paths_give) {
  const auto run = run_korvex(
      with_data({"pathfinder", "num_draws=5", "num_psis_draws=40",
                 "max_lbfgs_iters=30", "num_elbo_draws=10"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos,
            run.out.find(
                "\nWarning: Number of PSIS draws is larger than the total "
                "number of draws returned by the single Pathfinders. This is "
                "likely unintentional and leads to re-sampling from the same "
                "draws.\n"));
  EXPECT_EQ(41u, csv_lines(run.files.at("output.csv")).size());
}

}  // namespace
