// Optimization, Laplace sampling, variational inference and Pathfinder from
// the shell: the files each writes and what they hold.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::fields_of;
using korvex_test::one_subject_data;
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

// The number after `marker` in the last line of `text` that holds it.
double last_number_after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.rfind(marker);
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + marker.size()));
}

TEST(program_optimize, final_point_is_stationary_through_log_prob) {
  struct stationary_case {
    std::string algorithm;
    // Bound on each gradient entry but the stiff pair, and on the pair's
    // sum: the start's gradient norm is 150 to 320 for these seeds; L-BFGS
    // stops on the relative-gradient test at the least precise point,
    // Newton's exact curvature goes furthest.
    double tolerance;
  };
  const std::string converged
      = "\nOptimization terminated normally: \n  Convergence detected: "
        "relative gradient magnitude is below tolerance\n";
  for (const stationary_case& c : {stationary_case{"lbfgs", 3e-2},
                                   stationary_case{"bfgs", 1e-3},
                                   stationary_case{"newton", 1e-6}}) {
    for (const std::string seed : {"1", "2"}) {
      SCOPED_TRACE(c.algorithm + " seed " + seed);
      // Eighteen digits carry the point through the file unchanged: at six
      // the stiff direction alone would show a gradient in the hundreds.
      const auto optimum = run_korvex(
          {"optimize", "algorithm=" + c.algorithm, "jacobian=1", "data",
           "file=one.json", "output", "file=opt.csv", "sig_figs=18", "random",
           "seed=" + seed},
          {{"one.json", one_subject_data}});
      ASSERT_EQ(0, optimum.status) << optimum.err;
      EXPECT_NE(std::string::npos,
                optimum.out.find("\nInitial log joint probability = "));
      if (c.algorithm == "newton") {
        // Newton has no termination text: its run ends on the first step
        // that gains at most 1e-8, well before the limit of 2000.
        EXPECT_LE(std::fabs(last_number_after(optimum.out, "Improved by ")),
                  1e-8)
            << optimum.out;
        EXPECT_LT(last_number_after(optimum.out, "\nIteration "), 2000);
      } else {
        EXPECT_EQ(optimum.out.size() - converged.size(),
                  optimum.out.rfind(converged))
            << optimum.out;
      }
      const std::vector<std::string> point
          = csv_lines(optimum.files.at("opt.csv"));
      ASSERT_EQ(2u, point.size());

      const auto evaluated = run_korvex(
          {"log_prob", "jacobian=1", "constrained_params=opt.csv", "data",
           "file=one.json", "output", "file=lp.csv", "sig_figs=18"},
          {{"one.json", one_subject_data},
           {"opt.csv", optimum.files.at("opt.csv")}});
      ASSERT_EQ(0, evaluated.status) << evaluated.err;
      const std::vector<std::string> table
          = csv_lines(evaluated.files.at("lp.csv"));
      ASSERT_EQ(2u, table.size());
      ASSERT_EQ("lp__,g_beta_mu.1,g_phi_mu.1,g_beta_sd.1,g_phi_sd.1,"
                "g_beta.1.1,g_phi.1.1",
                table[0]);
      std::vector<double> g;
      for (const std::string& field : fields_of(table[1]))
        g.push_back(std::stod(field));
      ASSERT_EQ(7u, g.size());

      // Both files hold one flavour: constants dropped, the Jacobian on.
      // The quasi-Newton services write the negated objective, Newton's
      // iterations the density of its step (only its initial point, which
      // the run does not end at, keeps the constants); log_prob drops
      // constants too.
      const double lp = std::stod(fields_of(point[1]).at(0));
      EXPECT_NEAR(lp, g[0], 1e-12 * std::fabs(lp));
      for (std::size_t k : {1u, 3u, 4u, 5u})
        EXPECT_LT(std::fabs(g[k]), c.tolerance) << fields_of(table[0])[k];
      EXPECT_LT(std::fabs(g[2] + g[6]), c.tolerance) << "phi_mu + phi";
    }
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
    // The JSON files hold the per-iteration records: save_single_paths is
    // on, or one path was given a diagnostic file (which turns it on).
    bool records;
  };
  const std::vector<std::string> per_path_csv_json{
      "output.csv",        "output_path_1.csv", "output_path_1.json",
      "output_path_2.csv", "output_path_2.json", "output_path_3.csv",
      "output_path_3.json", "output_path_4.csv", "output_path_4.json"};
  const std::vector<std::string> per_path_csv{
      "output.csv", "output_path_1.csv", "output_path_2.csv",
      "output_path_3.csv", "output_path_4.csv"};
  const std::vector<std::string> per_path_csv_pd_json{
      "output.csv",        "output_path_1.csv", "output_path_2.csv",
      "output_path_3.csv", "output_path_4.csv", "pd_path_1.json",
      "pd_path_2.json",    "pd_path_3.json",    "pd_path_4.json"};
  const std::vector<file_case> cases = {
      {{"num_paths=1"}, {}, {"output.csv"}, false},
      {{"num_paths=1", "save_single_paths=1"},
       {},
       {"output.csv", "output.json"},
       true},
      {{"num_paths=1"},
       {"diagnostic_file=pd.json"},
       {"output.csv", "pd.json"},
       true},
      // The diagnostics take the ".json" suffix, so naming the output file
      // again puts them beside it.
      {{"num_paths=1", "save_single_paths=1"},
       {"diagnostic_file=output.csv"},
       {"output.csv", "output.json"},
       true},
      {{}, {}, {"output.csv"}, false},
      {{"save_single_paths=1"}, {}, per_path_csv_json, true},
      // Without save_single_paths nothing writes the per-path JSON files,
      // so none is made.
      {{}, {"diagnostic_file=pd.json"}, per_path_csv, false},
      {{"save_single_paths=1"},
       {"diagnostic_file=pd.json"},
       per_path_csv_pd_json,
       true},
      {{"save_single_paths=1"},
       {"diagnostic_file=output.csv"},
       per_path_csv_json,
       true},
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
    for (const std::string& name : c.files) {
      const std::string& text = run.files.at(name);
      if (name.find("_path_") != std::string::npos
          && name.find(".csv") != std::string::npos) {
        EXPECT_EQ(21u, csv_lines(text).size()) << name;
      }
      // Every path runs its 30 iterations on this data: records 0 to 30.
      if (c.records && name.find(".json") != std::string::npos) {
        EXPECT_NE(std::string::npos,
                  text.find("{\n  \"0\" : {\n    \"iter\" : 0,\n"))
            << words << name;
        EXPECT_NE(std::string::npos,
                  text.find("\n  \"30\" : {\n    \"iter\" : 30,\n"))
            << words << name;
        EXPECT_EQ(text.size() - 3, text.rfind("\n}\n")) << words << name;
      }
    }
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

namespace pathfinder_runs {

// Small runs that still pool and resample: 20 draws from each path, 40
// resampled.
std::vector<std::string> args(const std::string& num_paths,
                              const std::string& seed,
                              const std::string& resample = "1") {
  return with_data({"pathfinder", num_paths, "save_single_paths=1",
                    "psis_resample=" + resample, "num_draws=20",
                    "num_psis_draws=40", "max_lbfgs_iters=30",
                    "num_elbo_draws=10"},
                   {"random", "seed=" + seed});
}

// The draw rows of a CSV text, without its header.
std::vector<std::string> draws(const std::string& csv) {
  std::vector<std::string> rows = csv_lines(csv);
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

}  // namespace pathfinder_runs

TEST(program_pathfinder, same_seed_same_files_other_seed_other_draws) {
  for (const std::string paths : {"num_paths=1", "num_paths=4"}) {
    SCOPED_TRACE(paths);
    const auto first = run_korvex(pathfinder_runs::args(paths, "4"),
                                  with_small_data());
    const auto again = run_korvex(pathfinder_runs::args(paths, "4"),
                                  with_small_data());
    const auto other = run_korvex(pathfinder_runs::args(paths, "5"),
                                  with_small_data());
    ASSERT_EQ(0, first.status) << first.err;
    ASSERT_EQ(0, again.status) << again.err;
    ASSERT_EQ(0, other.status) << other.err;
    ASSERT_EQ(file_names(first.files), file_names(again.files));
    ASSERT_EQ(file_names(first.files), file_names(other.files));
    ASSERT_EQ(paths == "num_paths=1" ? 2u : 9u, first.files.size());
    for (const auto& file : first.files) {
      // The combined file and each path's CSV and JSON file, byte for byte
      // but for the start time and the elapsed times.
      EXPECT_EQ(korvex_test::mask_run_details(file.second),
                korvex_test::mask_run_details(again.files.at(file.first)))
          << file.first;
      if (file.first.find(".csv") == std::string::npos) continue;
      const std::vector<std::string> rows = pathfinder_runs::draws(file.second);
      EXPECT_EQ(paths == "num_paths=1" || file.first != "output.csv" ? 20u
                                                                     : 40u,
                rows.size())
          << file.first;
      const std::vector<std::string> other_rows
          = pathfinder_runs::draws(other.files.at(file.first));
      EXPECT_EQ(rows.size(), other_rows.size()) << file.first;
      for (std::size_t i = 0; i < rows.size() && i < other_rows.size(); ++i)
        EXPECT_NE(rows[i], other_rows[i]) << file.first << " row " << i;
    }
  }
}

TEST(program_pathfinder, combined_file_draws_from_the_path_files) {
  const std::vector<std::string> path_files{
      "output_path_1.csv", "output_path_2.csv", "output_path_3.csv",
      "output_path_4.csv"};

  // Without resampling the combined file pools the paths' draws in path
  // order; each path draws from its own stream, so no two paths agree.
  const auto pooled = run_korvex(pathfinder_runs::args("num_paths=4", "4", "0"),
                                 with_small_data());
  ASSERT_EQ(0, pooled.status) << pooled.err;
  std::vector<std::string> all;
  for (const std::string& name : path_files) {
    const std::vector<std::string> rows
        = pathfinder_runs::draws(pooled.files.at(name));
    ASSERT_EQ(20u, rows.size()) << name;
    if (!all.empty()) {
      EXPECT_NE(all.front(), rows.front()) << name;
    }
    all.insert(all.end(), rows.begin(), rows.end());
  }
  EXPECT_EQ(all, pathfinder_runs::draws(pooled.files.at("output.csv")));

  // Resampling picks, with replacement, among the same draws: the paths
  // run as they did, and every resampled row is one of theirs.
  const auto resampled = run_korvex(
      pathfinder_runs::args("num_paths=4", "4"), with_small_data());
  ASSERT_EQ(0, resampled.status) << resampled.err;
  for (const std::string& name : path_files)
    EXPECT_EQ(pathfinder_runs::draws(pooled.files.at(name)),
              pathfinder_runs::draws(resampled.files.at(name)))
        << name;
  const std::vector<std::string> picked
      = pathfinder_runs::draws(resampled.files.at("output.csv"));
  ASSERT_EQ(40u, picked.size());
  for (const std::string& row : picked)
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), row)) << row;
}

}  // namespace
