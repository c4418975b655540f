// Files the program reads back or records for the user: the configuration
// file, a saved metric given back, R-dump files that stop early, and the
// sentences that replace bare library texts on bad input.
#include "run_korvex.hpp"

#include <support/address_space_cap.hpp>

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

// The draws of an earlier sampling run on the small example, as written.
const std::string& fitted_draws() {
  static const std::string csv = [] {
    const auto run = run_korvex(
        with_data({"sample", "num_samples=3", "num_warmup=20"},
                  {"random", "seed=2"}),
        with_small_data());
    EXPECT_EQ(0, run.status) << run.err;
    return run.files.at("output.csv");
  }();
  return csv;
}

// The fitted file with draw line `draw` (1 for the first) changed by edit,
// which gets the line's fields.
template <typename Edit>
std::string edit_draw(std::size_t draw, Edit edit) {
  std::string text;
  std::size_t draws_seen = 0;
  bool header_seen = false;
  for (const std::string& line : lines_of(fitted_draws())) {
    std::string out = line;
    if (!line.empty() && line[0] != '#') {
      if (!header_seen)
        header_seen = true;
      else if (++draws_seen == draw) {
        std::vector<std::string> fields = korvex_test::fields_of(line);
        edit(fields);
        out.clear();
        for (std::size_t j = 0; j < fields.size(); ++j)
          out += (j > 0 ? "," : "") + fields[j];
      }
    }
    text += out + "\n";
  }
  return text;
}

// A fitted or constrained-params file with a field that is no number used
// to fail with the bare word "stold"; the message now names the draw's
// row, the column and the text.
TEST(program_input_errors, fitted_draws_without_a_number_name_the_field) {
  const std::string draws = fitted_draws();
  const std::string header = korvex_test::csv_lines(draws).at(0);
  const std::string first_value
      = korvex_test::fields_of(korvex_test::csv_lines(draws).at(1)).at(7);
  struct field_case {
    std::string label;
    std::string csv;
    std::string message;
  };
  const std::vector<field_case> cases = {
      {"a text field",
       edit_draw(2, [](std::vector<std::string>& f) { f[7] = "abc"; }),
       "Error: no number in row 2, column 8 (beta_mu.1): 'abc'"},
      {"a repeated header line",
       edit_draw(2, [&](std::vector<std::string>& f) {
         f = korvex_test::fields_of(header);
       }),
       "Error: no number in row 2, column 1 (lp__): 'lp__'"},
      {"quoted fields",
       edit_draw(1,
                 [](std::vector<std::string>& f) {
                   for (std::string& field : f) field = "\"" + field + "\"";
                 }),
       "Error: no number in row 1, column 1 (lp__): '\""
           + korvex_test::fields_of(korvex_test::csv_lines(draws).at(1)).at(0)
           + "\"'"},
      {"a NUL byte",
       edit_draw(1,
                 [](std::vector<std::string>& f) {
                   f[7] = std::string(1, '\0') + f[7];
                 }),
       "Error: no number in row 1, column 8 (beta_mu.1): '\\x00"
           + first_value + "'"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& method :
         {std::vector<std::string>{"generate_quantities",
                                   "fitted_params=fit.csv"},
          std::vector<std::string>{"log_prob", "constrained_params=fit.csv"}}) {
      const auto run
          = run_korvex(with_data(method), with_small_data({{"fit.csv", c.csv}}));
      EXPECT_EQ(1, run.status) << c.label << " " << method[0];
      EXPECT_EQ(c.message + "\n", run.err) << c.label << " " << method[0];
    }
  }
}

// An R-dump integer or count written as TRUE, "4", NA or list(...) used to
// give "value  beyond int range" with nothing between the words.
TEST(program_input_errors, rdump_value_without_digits_shows_the_text) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nSubjects <- TRUE", "data nSubjects expected a number, found 'TRUE'"},
      {"nSubjects <- \"4\"",
       "data nSubjects expected a number, found '\"4\"'"},
      {"nSubjects <- NA", "data nSubjects expected a number, found 'NA'"},
      {"nSubjects <- list(4)",
       "data nSubjects expected a number, found 'list(4)'"},
      {"nSubjects <- integer(n)",
       "data nSubjects expected a non-negative integer, found 'n)'"},
  };
  for (const auto& c : cases) {
    const auto run = run_korvex({"sample", "data", "file=d.R"},
                                {{"d.R", c.first + "\n"}});
    EXPECT_EQ(1, run.status) << c.first;
    EXPECT_EQ(std::string(rdump_deprecation) + c.second + "\n", run.err)
        << c.first;
  }
}

// Settings and inputs that ask for more memory than there is used to end
// with the bare "std::bad_alloc". The runs are capped at 256 MB of address
// space, so the requests fail at once on any machine.
TEST(program_input_errors, memory_that_cannot_be_had_is_named) {
  if (!velk_test::address_space_cap_works) GTEST_SKIP() << "sanitizer build";
  const std::string history
      = "Not enough memory for an L-BFGS history of 2147483647 updates "
        "(history_size).\n";
  struct memory_case {
    std::vector<std::string> args;
    std::string err_end;
  };
  const std::vector<memory_case> cases = {
      {with_data({"optimize", "algorithm=lbfgs", "history_size=2147483647"}),
       history},
      {with_data({"pathfinder", "num_paths=1", "history_size=2147483647"}),
       history},
      {with_data({"pathfinder", "history_size=2147483647"}), history},
      {with_data({"pathfinder", "num_paths=1", "num_draws=2147483647"},
                 {"random", "seed=1"}),
       "Not enough memory for 2147483647 Pathfinder draws (num_draws) of "
       "218 values each.\n"},
  };
  for (const auto& c : cases) {
    const auto run = run_korvex(c.args, with_small_data(), {},
                                {0, 0, velk_test::test_address_space});
    EXPECT_EQ(1, run.status) << c.args[0] << ": " << run.err;
    ASSERT_GE(run.err.size(), c.err_end.size()) << run.err;
    EXPECT_EQ(c.err_end, run.err.substr(run.err.size() - c.err_end.size()))
        << run.err;
  }

  // So many chains are refused by their count of files, before any name
  // is formed.
  const auto chains = run_korvex(
      with_data({"generate_quantities", "fitted_params=fit.csv",
                 "num_chains=2147483647"}),
      with_small_data(), {}, {0, 0, velk_test::test_address_space});
  EXPECT_EQ(1, chains.status);
  EXPECT_EQ(0u, chains.err.find("This run needs 2147483663 files open at once "
                                "(2147483647 output files and 16 for the "
                                "program itself)"))
      << chains.err;

  // 48 MB of JSON numbers take some 400 MB once read.
  std::string big = "{\"x\": [0.5";
  big.reserve(48u << 20);
  while (big.size() < (48u << 20)) big += ",0.5";
  big += "]}\n";
  const auto run = run_korvex({"sample", "data", "file=big.json"},
                              {{"big.json", big}}, {},
                              {0, 0, velk_test::test_address_space});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("Not enough memory to hold the data read from \"big.json\" (a "
            "file of "
                + std::to_string(big.size()) + " bytes).\n",
            run.err);
}

}  // namespace
