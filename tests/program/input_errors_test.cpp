// Files the program reads back or records for the user: the configuration
// file, a saved metric given back, R-dump files that stop early, and the
// sentences that replace bare library texts on bad input.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace {

using korvex_test::file_set;
using korvex_test::lines_of;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

// The configuration file keeps each double setting as given, not rounded
// to sig_figs digits (0.85 used to be recorded as 0.8, the default t0 as
// 1e+01).
TEST(program_input_errors, configuration_file_records_the_exact_settings) {
  const auto run = run_korvex(with_data(
      {"sample", "num_samples=2", "num_warmup=3", "adapt", "delta=0.85",
       "gamma=0.0123", "algorithm=hmc", "stepsize=0.333"},
      {"output", "sig_figs=1", "save_cmdvelk_config=1", "random", "seed=1"}),
      with_small_data());
  ASSERT_EQ(0, run.status) << run.err;
  const std::string& text = run.files.at("output_config.json");
  rapidjson::Document d;
  d.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag>(
      text.c_str(), text.size());
  ASSERT_FALSE(d.HasParseError()) << text;
  const auto& sample = d["method"]["sample"];
  EXPECT_EQ(0.85, sample["adapt"]["delta"].GetDouble());
  EXPECT_EQ(0.0123, sample["adapt"]["gamma"].GetDouble());
  EXPECT_EQ(10, sample["adapt"]["t0"].GetDouble());
  EXPECT_EQ(0.75, sample["adapt"]["kappa"].GetDouble());
  EXPECT_EQ(0.333, sample["algorithm"]["hmc"]["stepsize"].GetDouble());
  // The CSV comment block keeps its own form.
  EXPECT_NE(std::string::npos,
            run.files.at("output.csv").find("\n#       delta = 0.85\n"));
}

// The lines of the adaptation block from its metric heading on.
std::vector<std::string> echoed_metric(const std::string& csv) {
  std::vector<std::string> block;
  bool in_block = false;
  for (const std::string& line : lines_of(csv)) {
    if (line.find("inverse mass matrix:") != std::string::npos) in_block = true;
    if (in_block && line.rfind("# ", 0) != 0) break;
    if (in_block) block.push_back(line);
  }
  return block;
}

// The inv_metric member of a metric file.
std::string metric_line(const std::string& json) {
  for (const std::string& line : lines_of(json))
    if (line.find("\"inv_metric\"") != std::string::npos) return line;
  return "no inv_metric in " + json;
}

// A metric saved with save_metric=1 is given back as metric_file; with a
// warm-up too short to estimate a metric, the second run echoes and saves
// exactly the metric the first run adapted. Its "metric_type" string used
// to stop the read with "Variable: metric_type, error: string values not
// allowed."
TEST(program_input_errors, a_saved_metric_is_given_back) {
  for (const std::string metric : {"diag_e", "dense_e"}) {
    const auto first = run_korvex(
        with_data({"sample", "num_warmup=150", "num_samples=5", "adapt",
                   "save_metric=1", "algorithm=hmc", "metric=" + metric},
                  {"random", "seed=3"}),
        with_small_data());
    ASSERT_EQ(0, first.status) << metric << ": " << first.err;
    const std::string& saved = first.files.at("output_metric.json");
    ASSERT_NE(std::string::npos,
              saved.find("\"metric_type\" : \"" + metric + "\""))
        << saved;
    const std::vector<std::string> adapted
        = echoed_metric(first.files.at("output.csv"));
    ASSERT_GE(adapted.size(), 2u) << metric;

    const auto second = run_korvex(
        with_data({"sample", "num_warmup=10", "num_samples=5", "adapt",
                   "save_metric=1", "algorithm=hmc", "metric=" + metric,
                   "metric_file=saved.json"},
                  {"random", "seed=3"}),
        with_small_data({{"saved.json", saved}}));
    ASSERT_EQ(0, second.status) << metric << ": " << second.err;
    EXPECT_EQ(adapted, echoed_metric(second.files.at("output.csv"))) << metric;
    EXPECT_EQ(metric_line(saved),
              metric_line(second.files.at("output_metric.json")))
        << metric;
  }
  // A data file is still refused the string.
  const auto refused = run_korvex(
      {"sample", "data", "file=saved.json"},
      {{"saved.json", "{\"metric_type\" : \"diag_e\"}"}});
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ("Variable: metric_type, error: string values not allowed.\n",
            refused.err);
}

}  // namespace
