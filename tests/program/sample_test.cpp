// The sample method from the shell: the output file's layout, several
// chains, the metric, diagnostic and initial-value files, fixed_param and
// static HMC, and runs that repeat themselves from a seed.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::fields_of;
using korvex_test::file_names;
using korvex_test::file_set;
using korvex_test::lines_of;
using korvex_test::mask_run_details;
using korvex_test::parameter_names;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

// Walks through one output file from top to bottom: comment block, header, adaptation block,
// draws, timing block. The positions checked later are relative to the header or to the end of the
// file, so the length of the comment block does not matter to them.
TEST(program_sample, output_file_layout) {
  const auto run = run_korvex(
      with_data({"sample", "num_samples=20", "num_warmup=30"},
                {"random", "seed=7"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ(std::vector<std::string>{"output.csv"}, file_names(run.files));
  const std::vector<std::string> lines = lines_of(run.files.at("output.csv"));

  // The comment block, then the header.
  const auto header_at = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) {
                                        // rfind with position 0 can match only at the start of the
                                        // line, which makes it a prefix test.
                                        return l.rfind("lp__,", 0) == 0;
                                      });
  // The header is dereferenced and indexed below, so the test has to stop here if there is none.
  ASSERT_NE(lines.end(), header_at);
  std::string block;
  // The header itself is left out of the block. Masking then replaces lines such as the start
  // time, which would differ from the golden file on each run.
  for (auto it = lines.begin(); it != header_at; ++it) block += *it + "\n";
  korvex_test::expect_golden("sample_header.txt", mask_run_details(block));

  // The run echoes the tree of the block, without "# ", then a blank line.
  const auto tree_begin = std::find(lines.begin(), header_at,
                                    "# method = sample (Default)");
  // The search ends at header_at, so that is the value that means "not found", not lines.end().
  const auto tree_end
      = std::find(lines.begin(), header_at, "# num_threads = 1 (Default)");
  ASSERT_NE(header_at, tree_end);
  std::string echo;
  // The loop includes tree_end, the last line of the tree. substr(2) removes the leading "# ",
  // which the echo on stdout does not have.
  for (auto it = tree_begin; it <= tree_end; ++it) echo += it->substr(2) + "\n";
  EXPECT_EQ(0u, run.out.find(echo + "\n")) << run.out;

  const std::vector<std::string> header = fields_of(*header_at);
  // Seven sampler columns come first, then the 12 parameters, then the generated log_lik values.
  // Only the beginning is compared, as the log_lik columns run on from there.
  EXPECT_EQ(0u, header_at->find("lp__,accept_stat__,stepsize__,treedepth__,"
                                "n_leapfrog__,divergent__,energy__,"
                                + parameter_names + ",log_lik.1.1,"));

  // The adaptation block follows the header.
  ASSERT_GT(lines.end() - header_at, 5);
  // The indexes 1 to 4 count lines after the header; the length check above keeps them inside the
  // vector.
  EXPECT_EQ("# Adaptation terminated", header_at[1]);
  EXPECT_TRUE(std::regex_match(header_at[2],
                               std::regex("# Step size = [0-9.e-]+")))
      << header_at[2];
  EXPECT_EQ("# Diagonal elements of inverse mass matrix:", header_at[3]);
  // One value for each of the 12 parameters, on a single line once the "# " is removed.
  EXPECT_EQ(12u, fields_of(header_at[4].substr(2)).size()) << header_at[4];

  // Then one row per draw, as wide as the header, and the timing block.
  const std::vector<std::string> rows = csv_lines(run.files.at("output.csv"));
  // The header and the 20 draws kept; the 30 warmup iterations are not written. csv_lines drops
  // the adaptation and timing comments that lie around the rows.
  ASSERT_EQ(1u + 20u, rows.size());
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_EQ(header.size(), fields_of(rows[i]).size()) << "row " << i;
  const std::regex seconds("[0-9.e-]+ seconds");
  // The timing block is the last five lines: a bare "# ", the three times, and another bare "# ".
  // The times vary, so only their form is matched.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ("# ", tail[0]);
  EXPECT_TRUE(std::regex_match(
      tail[1], std::regex("#  Elapsed Time: [0-9.e-]+ seconds \\(Warm-up\\)")))
      << tail[1];
  EXPECT_TRUE(std::regex_match(
      tail[2], std::regex("#                [0-9.e-]+ seconds \\(Sampling\\)")))
      << tail[2];
  EXPECT_TRUE(std::regex_match(
      tail[3], std::regex("#                [0-9.e-]+ seconds \\(Total\\)")))
      << tail[3];
  EXPECT_EQ("# ", tail[4]);
}

// With id=5 and three chains the ids are 5, 6 and 7, and these ids, not 1 to 3, appear in the file
// names and in the progress lines.
TEST(program_sample, several_chains_take_their_ids_from_id) {
  const auto run = run_korvex(
      with_data({"sample", "num_samples=10", "num_warmup=10", "num_chains=3",
                 "id=5"},
                {"output", "file=fit.csv"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ((std::vector<std::string>{"fit_5.csv", "fit_6.csv", "fit_7.csv"}),
            file_names(run.files));
  std::vector<std::string> first_rows;
  for (const auto& f : run.files) {
    const std::vector<std::string> lines = lines_of(f.second);
    // The comment block repeats the command's settings, so each of the three files says id = 5,
    // even the one of chain 7.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "# id = 5"));
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(), "#     num_chains = 3"));
    const std::vector<std::string> rows = csv_lines(f.second);
    ASSERT_EQ(11u, rows.size()) << f.first;
    // rows[0] is the header, so rows[1] is the first draw.
    first_rows.push_back(rows[1]);
  }
  // Each chain has an engine of its own.
  EXPECT_NE(first_rows[0], first_rows[1]);
  EXPECT_NE(first_rows[1], first_rows[2]);
  // The iterations count warmup and sampling together: 10 + 10 = 20, so the first one is 5%. The
  // count is padded to the width of the total, hence the two spaces before the 1.
  for (const char* progress :
       {"Chain [5] Iteration: 20 / 20 [100%]  (Sampling)",
        "Chain [7] Iteration:  1 / 20 [  5%]  (Warmup)"})
    EXPECT_NE(std::string::npos, run.out.find(progress)) << progress;
}

// Each chain's metric file is checked against the adaptation block of the same chain's CSV, so no
// adapted values need to be known in advance. No metric is asked for, and the default one is
// diag_e.
TEST(program_sample, saved_metric_is_the_adapted_one_of_each_chain) {
  const auto run = run_korvex(
      with_data({"sample", "num_samples=10", "num_warmup=30", "num_chains=2",
                 "adapt", "save_metric=1"},
                {"output", "file=fit.csv"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ((std::vector<std::string>{"fit_1.csv", "fit_2.csv",
                                      "fit_metric_1.json",
                                      "fit_metric_2.json"}),
            file_names(run.files));
  for (const std::string chain : {"1", "2"}) {
    const std::string csv = run.files.at("fit_" + chain + ".csv");
    const std::string json = run.files.at("fit_metric_" + chain + ".json");
    std::smatch step;
    ASSERT_TRUE(std::regex_search(csv, step,
                                  std::regex("# Step size = ([^\n]+)\n")));
    // The number is compared as text, so both files must print the step size with the same digits.
    EXPECT_NE(std::string::npos,
              json.find("\"stepsize\" : " + step[1].str() + ",\n"))
        << json;
    EXPECT_NE(std::string::npos, json.find("\"metric_type\" : \"diag_e\""));
    std::smatch metric;
    ASSERT_TRUE(std::regex_search(
        csv, metric,
        std::regex("# Diagonal elements of inverse mass matrix:\n# ([^\n]+)")));
    // The captured line, such as "a, b, c", has the same separators as the JSON array and can be
    // searched for without splitting it.
    EXPECT_NE(std::string::npos,
              json.find("\"inv_metric\" : [ " + metric[1].str() + " ]"))
        << json;
  }
}

TEST(program_sample, diagnostic_file_holds_unconstrained_values_and_momenta) {
  const auto run = run_korvex(
      with_data({"sample", "num_samples=10", "num_warmup=10"},
                {"output", "diagnostic_file=diag.csv"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ((std::vector<std::string>{"diag.csv", "output.csv"}),
            file_names(run.files));
  const std::string diag = run.files.at("diag.csv");
  const std::vector<std::string> lines = lines_of(diag);
  EXPECT_EQ("# velk_version_major = 1", lines.at(0));
  EXPECT_EQ("# model = korvex_model", lines.at(3));
  EXPECT_EQ("# method = sample (Default)", lines.at(4));
  // No start time and no compile information in a diagnostic file.
  EXPECT_EQ(std::string::npos, diag.find("start_datetime"));
  EXPECT_EQ(std::string::npos, diag.find("velkc_version"));
  const std::vector<std::string> rows = csv_lines(diag);
  ASSERT_EQ(11u, rows.size());
  // Each name is added with a comma in front, so the two lists can be appended directly to
  // parameter_names.
  std::string p_names, g_names;
  for (const std::string& name : fields_of(parameter_names)) {
    p_names += ",p_" + name;
    g_names += ",g_" + name;
  }
  // The whole header is compared, not just its start: 7 sampler columns and three groups of 12
  // make 43, and no log_lik columns follow.
  EXPECT_EQ("lp__,accept_stat__,stepsize__,treedepth__,n_leapfrog__,"
            "divergent__,energy__,"
                + parameter_names + p_names + g_names,
            rows[0]);
}

// Initial values of every parameter; with fixed_param every draw repeats
// them.
std::string inits_json(const std::string& beta_mu) {
  // Only beta_mu varies between calls, which is enough to tell from a draw which file was read.
  // The text goes into the JSON unchanged, so it must be a valid number.
  return "{\"beta_mu\": [" + beta_mu
         + "], \"phi_mu\": [0.5], \"beta_sd\": [1], \"phi_sd\": [2], "
           "\"beta\": [[1, 2, 3, 4]], \"phi\": [[0.1, 0.2, 0.3, 0.4]]}";
}

// The 12 parameter values of a fixed_param row, which has two sampler columns, lp__ and
// accept_stat__, in front of them. A comma follows each value, the last one too: "0,0,1.5,0.5,..."
// gives "1.5,0.5,..." with a comma at the end. Rows of the other samplers have more leading
// columns and do not fit.
std::string parameter_columns(const std::string& row) {
  const std::vector<std::string> f = fields_of(row);
  std::string joined;
  for (std::size_t i = 2; i < 2 + 12; ++i) joined += f.at(i) + ",";
  return joined;
}

// inits.json exists beside the numbered files and holds 9. With two chains the numbered files must
// be used, so a 9 in the output would mean that the plain name was read.
TEST(program_sample, fixed_param_draws_repeat_each_chains_initial_values) {
  const auto run = run_korvex(
      with_data({"sample", "algorithm=fixed_param", "num_samples=3",
                 "num_chains=2", "init=inits.json"},
                {"output", "file=fit.csv"}),
      with_small_data({{"inits_1.json", inits_json("1.5")},
                       {"inits_2.json", inits_json("2.5")},
                       {"inits.json", inits_json("9")}}));
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ((std::vector<std::string>{"fit_1.csv", "fit_2.csv"}),
            file_names(run.files));
  for (const std::string chain : {"1", "2"}) {
    const std::vector<std::string> rows
        = csv_lines(run.files.at("fit_" + chain + ".csv"));
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(0u, rows[0].find("lp__,accept_stat__," + parameter_names + ","));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      // With fixed_param both lp__ and accept_stat__ are written as 0.
      EXPECT_EQ(0u, rows[i].find("0,0,"));
      // The expected text lists the values in the model's order: beta_mu, phi_mu, beta_sd, phi_sd,
      // the four beta and the four phi. The first is 1.5 for chain 1 and 2.5 for chain 2.
      EXPECT_EQ((chain == "1" ? "1.5" : "2.5")
                    + std::string(",0.5,1,2,1,2,3,4,0.1,0.2,0.3,0.4,"),
                parameter_columns(rows[i]));
    }
  }
}

// Reading only the leading 2 of the name would turn it into a radius and give random values. The 7
// in the draws shows that the file was opened, under its own name without a chain number since
// there is one chain.
TEST(program_sample, init_file_named_like_a_number_is_read_as_written) {
  const auto run = run_korvex(
      with_data({"sample", "algorithm=fixed_param", "num_samples=2",
                 "init=2chains.json"}),
      with_small_data({{"2chains.json", inits_json("7")}}));
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<std::string> rows = csv_lines(run.files.at("output.csv"));
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("7,0.5,1,2,1,2,3,4,0.1,0.2,0.3,0.4,", parameter_columns(rows[1]));
}

TEST(program_sample, static_hmc_runs_one_chain) {
  const auto run = run_korvex(
      with_data({"sample", "num_samples=10", "num_warmup=20", "algorithm=hmc",
                 "engine=static", "int_time=1"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<std::string> rows = csv_lines(run.files.at("output.csv"));
  ASSERT_EQ(11u, rows.size());
  // Static HMC has int_time__ as its fourth column, where the other engine has treedepth__, and no
  // n_leapfrog__ or divergent__.
  EXPECT_EQ(0u, rows[0].find("lp__,accept_stat__,stepsize__,int_time__,"
                             "energy__,"
                             + parameter_names + ","));
  // Field 3 is int_time__, which repeats the int_time=1 of the command.
  EXPECT_EQ("1", fields_of(rows[1]).at(3));
}

// The last element differs from the others, so the check also covers the order of the values.
// Adaptation is off and there is no warmup, so the metric must come out exactly as it went in.
TEST(program_sample, metric_file_sets_the_inverse_metric) {
  const std::string diag = "{\"inv_metric\": [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, "
                           "0.5, 0.5, 0.5, 0.5, 0.5, 0.25]}";
  const auto run = run_korvex(
      with_data({"sample", "num_samples=3", "num_warmup=0", "adapt",
                 "engaged=0", "algorithm=hmc", "metric_file=metric.json"}),
      with_small_data({{"metric.json", diag}}));
  ASSERT_EQ(0, run.status) << run.err;
  const std::string csv = run.files.at("output.csv");
  // The three lines are searched for as one text, so they must follow each other directly.
  EXPECT_NE(std::string::npos,
            csv.find("# Step size = 1\n"
                     "# Diagonal elements of inverse mass matrix:\n"
                     "# 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, "
                     "0.5, 0.25\n"))
      << csv;
  // The header and three draws.
  EXPECT_EQ(4u, csv_lines(csv).size());

  // A metric of the wrong size cannot start the run (the service's 78).
  const auto wrong = run_korvex(
      with_data({"sample", "num_samples=3", "num_warmup=0", "adapt",
                 "engaged=0", "algorithm=hmc", "metric_file=metric.json"}),
      with_small_data({{"metric.json", "{\"inv_metric\": [1, 1]}"}}));
  EXPECT_EQ(1, wrong.status);
  EXPECT_EQ("Cannot get inverse Euclidean metric from input file.\n"
            "Caught exception: \n"
            "mismatch in dimension declared and found in context; processing "
            "stage=read diag inv metric; variable name=inv_metric; "
            "position=0; dims declared=(12); dims found=(2)\n"
            "Initialization failure\n",
            wrong.err);
  // The run stopped before the sampler wrote anything: no file is made.
  EXPECT_EQ(std::vector<std::string>{}, file_names(wrong.files));
}

// Two runs of one command must agree in their files and on stdout once the timings are masked; a
// third with another seed must not.
TEST(program_sample, the_same_seed_gives_the_same_run) {
  const std::vector<std::string> args
      = with_data({"sample", "num_samples=15", "num_warmup=15", "num_chains=2"},
                  {"output", "diagnostic_file=d.csv", "random", "seed=11"});
  const auto first = run_korvex(args, with_small_data());
  const auto second = run_korvex(args, with_small_data());
  ASSERT_EQ(0, first.status) << first.err;
  // Equal name lists are required first, because the loop looks up each name of the first run in
  // the second with at().
  ASSERT_EQ(file_names(first.files), file_names(second.files));
  for (const auto& f : first.files)
    EXPECT_EQ(mask_run_details(f.second),
              mask_run_details(second.files.at(f.first)))
        << f.first;
  EXPECT_EQ(mask_run_details(first.out), mask_run_details(second.out));

  const auto other = run_korvex(
      with_data({"sample", "num_samples=15", "num_warmup=15", "num_chains=2"},
                {"random", "seed=12"}),
      with_small_data());
  // csv_lines leaves out the comments, which repeat the settings and would differ between the
  // commands anyway. The comparison therefore rests on the draws.
  EXPECT_NE(csv_lines(first.files.at("output_1.csv")),
            csv_lines(other.files.at("output_1.csv")));
}

}  // namespace

namespace {

// The dense metric's adaptation block is the whole matrix, a line per row;
// the diagonal metric's one line of the diagonal; the unit metric has none.
std::size_t metric_lines(const std::string& csv) {
  const std::vector<std::string> lines = korvex_test::lines_of(csv);
  // Looks for the line that announces the matrix; the text searched for is common to the diagonal
  // and the dense heading. Without such a line, as for the unit metric, start ends at lines.size()
  // and the count below stays 0.
  std::size_t start = 0;
  while (start < lines.size()
         && lines[start].find("inverse mass matrix:") == std::string::npos)
    ++start;
  // Counts the lines after the heading that start with "# " and hold something more. The first
  // draw starts with a number and ends the count, and so would a bare "# ".
  std::size_t n = 0;
  while (start + 1 + n < lines.size()
         && lines[start + 1 + n].rfind("# ", 0) == 0
         && lines[start + 1 + n].size() > 2)
    ++n;
  return n;
}

// Covers every combination of 2 engines, adaptation on or off and 3 metrics, 12 in all. The echoed
// settings, the sampler columns and the size of the printed metric together show that the chosen
// combination ran.
TEST(program_sample, every_engine_adaptation_and_metric_runs_its_service) {
  struct hmc_case {
    std::string engine;
    std::string adapt;
    std::string metric;
    std::size_t lines;  // of the inverse metric in the adaptation block
  };
  // A dense metric prints 12 lines, one for each row of the 12 by 12 matrix. The count is the same
  // with adaptation off, as the metric is printed then too.
  const std::vector<hmc_case> cases = {
      {"nuts", "1", "dense_e", 12},   {"nuts", "1", "diag_e", 1},
      {"nuts", "1", "unit_e", 0},     {"nuts", "0", "dense_e", 12},
      {"nuts", "0", "diag_e", 1},     {"nuts", "0", "unit_e", 0},
      {"static", "1", "dense_e", 12}, {"static", "1", "diag_e", 1},
      {"static", "1", "unit_e", 0},   {"static", "0", "dense_e", 12},
      {"static", "0", "diag_e", 1},   {"static", "0", "unit_e", 0},
  };
  for (const hmc_case& c : cases) {
    const std::string label = c.engine + " adapt " + c.adapt + " " + c.metric;
    // num_warmup depends on the adaptation setting because a run with adaptation engaged and no
    // warmup is refused.
    const auto run = run_korvex(
        with_data({"sample", "num_samples=3",
                   c.adapt == "1" ? "num_warmup=10" : "num_warmup=0", "adapt",
                   "engaged=" + c.adapt, "algorithm=hmc", "engine=" + c.engine,
                   "metric=" + c.metric},
                  {"random", "seed=2"}),
        with_small_data());
    ASSERT_EQ(0, run.status) << label << "\n" << run.err;
    const std::string csv = run.files.at("output.csv");
    EXPECT_NE(std::string::npos,
              csv.find("#         metric = " + c.metric))
        << label;
    EXPECT_NE(std::string::npos,
              csv.find("#         engine = " + c.engine))
        << label;
    const std::vector<std::string> rows = csv_lines(csv);
    // The header and three draws, with or without the 10 warmup iterations.
    ASSERT_EQ(4u, rows.size()) << label;
    // The two engines share their first three columns; the fourth, treedepth__ or int_time__,
    // tells them apart.
    const std::string sampler_columns
        = c.engine == "nuts" ? "lp__,accept_stat__,stepsize__,treedepth__,"
                             : "lp__,accept_stat__,stepsize__,int_time__,";
    EXPECT_EQ(0u, rows[0].find(sampler_columns)) << label;
    EXPECT_EQ(c.lines, metric_lines(csv)) << label;
    // metric_lines gives 0 whenever the heading is absent, so the unit metric's own line is
    // checked as well.
    if (c.metric == "unit_e") {
      EXPECT_NE(std::string::npos,
                csv.find("\n# No free parameters for unit metric\n"))
          << label;
    }
  }
}

TEST(program_sample, dense_metric_file_is_read_for_each_engine) {
  // Builds a 12 by 12 matrix with 0.5 on the diagonal and 0 elsewhere, as "[0.5, 0, ...], [0, 0.5,
  // ...]". The comma is put before each row and element except the first, since JSON allows none
  // at the end.
  std::string rows;
  for (int i = 0; i < 12; ++i) {
    rows += i ? ", [" : "[";
    for (int j = 0; j < 12; ++j)
      rows += std::string(j ? ", " : "") + (i == j ? "0.5" : "0");
    rows += "]";
  }
  // The outer brackets turn the list of rows into one two-dimensional array, where a diagonal
  // metric file has a flat one.
  const std::string dense = "{\"inv_metric\": [" + rows + "]}";
  for (const std::string engine : {"nuts", "static"}) {
    const auto run = run_korvex(
        with_data({"sample", "num_samples=3", "num_warmup=0", "adapt",
                   "engaged=0", "algorithm=hmc", "engine=" + engine,
                   "metric=dense_e", "metric_file=dense.json"}),
        with_small_data({{"dense.json", dense}}));
    ASSERT_EQ(0, run.status) << engine << "\n" << run.err;
    const std::string csv = run.files.at("output.csv");
    // The first two rows are enough to show that the 0.5 moves along the diagonal. With adaptation
    // off the matrix is printed as it was read.
    EXPECT_NE(std::string::npos,
              csv.find("# Elements of inverse mass matrix:\n"
                       "# 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                       "# 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"))
        << engine;
  }
}

}  // namespace
