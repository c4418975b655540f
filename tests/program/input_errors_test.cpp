// Files the program reads back or records for the user: the configuration
// file, a saved metric given back, R-dump files that stop early, and the
// sentences that replace bare library texts on bad input.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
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

std::string small_rdump() {
  std::ifstream in(KORVEX_SOURCE_DIR "/examples/small.data.R");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char rdump_deprecation[]
    = "Warning: file 'd.R' is being read as an 'RDump' file.\n"
      "\tThis format is deprecated and will not receive new features.\n"
      "\tConsider saving your data in JSON format instead.\n";

// An R-dump data file is read up to the first text that is not an
// assignment; the run goes on with what was read before it, and a warning
// names the file, the line and the text. The stop used to be silent: a
// correction appended after a comment was ignored without a word.
TEST(program_input_errors, rdump_that_stops_early_warns) {
  const std::string data = small_rdump();
  const std::size_t lines = lines_of(data).size();
  struct stop_case {
    std::string label;
    std::string content;
    int status;
    std::string warning;  // after the deprecation warning
  };
  const std::vector<stop_case> cases = {
      {"a correction after a comment", data + "# corrected\nnSubjects <- 3\n",
       0,
       "Warning: file 'd.R' holds text that is not an assignment at line "
           + std::to_string(lines + 1)
           + ": '# corrected'.\n\tReading stopped there; the rest of the "
             "file is ignored.\n"},
      {"a statement written with =", data + "nSubjects = 3\n", 0,
       "Warning: file 'd.R' holds text that is not an assignment at line "
           + std::to_string(lines + 1)
           + ": 'nSubjects = 3'.\n\tReading stopped there; the rest of the "
             "file is ignored.\n"},
      {"a comment on the first line", "# data of run 7\n" + data, 1,
       "Warning: file 'd.R' holds text that is not an assignment at line 1: "
       "'# data of run 7'.\n\tReading stopped there; the rest of the file "
       "is ignored.\n"},
      {"the whole file", data + "\n\n", 0, ""},
  };
  for (const auto& c : cases) {
    const auto run = run_korvex(
        {"sample", "num_samples=2", "num_warmup=3", "data", "file=d.R",
         "random", "seed=1"},
        {{"d.R", c.content}});
    ASSERT_EQ(c.status, run.status) << c.label << ": " << run.err;
    ASSERT_EQ(std::string(rdump_deprecation) + c.warning,
              run.err.substr(0, std::string(rdump_deprecation).size()
                                    + c.warning.size()))
        << c.label;
    if (c.status == 0) {
      // The four subjects read before the stop, not the three after it.
      const std::vector<std::string> rows
          = korvex_test::csv_lines(run.files.at("output.csv"));
      ASSERT_FALSE(rows.empty()) << c.label;
      EXPECT_NE(std::string::npos, rows[0].find(",beta.1.4,")) << c.label;
    } else {
      EXPECT_NE(std::string::npos,
                run.err.find("variable does not exist; processing "
                             "stage=data initialization; variable "
                             "name=nSubjects"))
          << c.label << ": " << run.err;
    }
  }
}

}  // namespace
