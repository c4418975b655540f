// The methods that start from given values: generated quantities from a
// sampling run's files, log_prob from unconstrained and constrained
// values, and the gradient test.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

using korvex_test::column;
using korvex_test::csv_lines;
using korvex_test::fields_of;
using korvex_test::file_set;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

TEST(program_generate_quantities, recomputes_each_chains_draws) {
  const auto fit = run_korvex(
      with_data({"sample", "num_samples=8", "num_warmup=20", "num_chains=2"},
                {"output", "file=fit.csv"}),
      with_small_data());
  ASSERT_EQ(0, fit.status) << fit.err;

  const auto gq = run_korvex(
      with_data({"generate_quantities", "fitted_params=fit.csv",
                 "num_chains=2"},
                {"output", "file=gq.csv"}),
      with_small_data(fit.files));
  ASSERT_EQ(0, gq.status) << gq.err;
  ASSERT_EQ(2u, gq.files.size());
  for (const std::string chain : {"1", "2"}) {
    const std::string out = gq.files.at("gq_" + chain + ".csv");
    EXPECT_NE(std::string::npos,
              out.find("#   generate_quantities\n#     fitted_params = "
                       "fit.csv\n"));
    // The draws were read back at six significant digits, so the
    // recomputed log-likelihoods agree with the sampling run's to about
    // that relative precision.
    const std::vector<double> again = column(out, "log_lik_subject.1");
    const std::vector<double> first
        = column(fit.files.at("fit_" + chain + ".csv"), "log_lik_subject.1");
    ASSERT_EQ(8u, again.size());
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < again.size(); ++i)
      EXPECT_NEAR(first[i], again[i], 1e-3 * std::fabs(first[i]))
          << "chain " << chain << " draw " << i;
  }
}

// A point whose unconstrained values are plain: beta_mu and beta lie in
// (0, 10), so 5 maps to 0; the scales lie above 0, so 1 maps to 0.
const std::string constrained_point
    = "{\"beta_mu\": [5], \"phi_mu\": [0.5], \"beta_sd\": [1], "
      "\"phi_sd\": [1], \"beta\": [[5, 5, 5, 5]], "
      "\"phi\": [[0.1, 0.2, 0.3, 0.4]]}";
const std::string unconstrained_row
    = "0, 0.5, 0, 0, 0, 0, 0, 0, 0.1, 0.2, 0.3, 0.4";

TEST(program_log_prob, constrained_and_unconstrained_values_agree) {
  const file_set inputs = with_small_data(
      {{"point.json", constrained_point},
       {"u.json", "{\"params_r\": [" + unconstrained_row + "]}"}});
  const auto constrained = run_korvex(
      with_data({"log_prob", "constrained_params=point.json"}), inputs);
  const auto unconstrained = run_korvex(
      with_data({"log_prob", "unconstrained_params=u.json"}), inputs);
  ASSERT_EQ(0, constrained.status) << constrained.err;
  ASSERT_EQ(0, unconstrained.status) << unconstrained.err;
  const std::vector<std::string> rows
      = csv_lines(constrained.files.at("output.csv"));
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(
      "lp__,g_beta_mu.1,g_phi_mu.1,g_beta_sd.1,g_phi_sd.1,g_beta.1.1,"
      "g_beta.1.2,g_beta.1.3,g_beta.1.4,g_phi.1.1,g_phi.1.2,g_phi.1.3,"
      "g_phi.1.4",
      rows[0]);
  EXPECT_EQ(13u, fields_of(rows[1]).size());
  EXPECT_EQ(rows, csv_lines(unconstrained.files.at("output.csv")));
}

TEST(program_log_prob, jacobian_adds_the_log_jacobian_of_the_transforms) {
  const file_set inputs = with_small_data(
      {{"u.json", "{\"params_r\": [" + unconstrained_row + "]}"}});
  auto lp = [&](const char* jacobian) {
    const auto run = run_korvex(
        with_data({"log_prob", "unconstrained_params=u.json", jacobian},
                  {"output", "sig_figs=12"}),
        inputs);
    EXPECT_EQ(0, run.status) << run.err;
    return column(run.files.at("output.csv"), "lp__").at(0);
  };
  // At 0 a (0, 10) transform has log derivative log(10 / 4) and a
  // lower-bound one log(1); five parameters are (0, 10).
  EXPECT_NEAR(5 * std::log(2.5), lp("jacobian=1") - lp("jacobian=0"), 1e-9);
}

TEST(program_log_prob, one_row_per_point_of_a_table_or_a_draws_file) {
  // Two points as an R array, listed column by column.
  std::string values;
  const std::vector<std::string> first = fields_of(unconstrained_row);
  for (std::size_t j = 0; j < first.size(); ++j)
    values += (j ? ", " : "") + first[j] + ", " + std::to_string(j);
  const auto table = run_korvex(
      with_data({"log_prob", "unconstrained_params=u.R"}),
      with_small_data({{"u.R", "params_r <- structure(c(" + values
                                   + "), .Dim = c(2, 12))\n"}}));
  ASSERT_EQ(0, table.status) << table.err;
  EXPECT_EQ(
      "Warning: file 'u.R' is being read as an 'RDump' file.\n"
      "\tThis format is deprecated and will not receive new features.\n"
      "\tConsider saving your data in JSON format instead.\n",
      table.err);
  EXPECT_EQ(3u, csv_lines(table.files.at("output.csv")).size());

  const auto fit = run_korvex(
      with_data({"sample", "num_samples=6", "num_warmup=20"},
                {"output", "file=fit.csv"}),
      with_small_data());
  ASSERT_EQ(0, fit.status) << fit.err;
  const auto draws = run_korvex(
      with_data({"log_prob", "constrained_params=fit.csv", "jacobian=1"},
                {"output", "file=lp.csv"}),
      with_small_data(fit.files));
  ASSERT_EQ(0, draws.status) << draws.err;
  EXPECT_EQ(7u, csv_lines(draws.files.at("lp.csv")).size());
}

TEST(program_log_prob, a_failing_evaluation_keeps_the_lines_before_it) {
  // The second point's phi_sd is exp(-1000), which underflows to 0: the
  // model's scale check refuses it.
  const auto run = run_korvex(
      with_data({"log_prob", "unconstrained_params=u.json"}),
      with_small_data({{"u.json", "{\"params_r\": [[" + unconstrained_row
                                      + "], [0, 0.5, 0, -1000, 0, 0, 0, 0, "
                                        "0.1, 0.2, 0.3, 0.4]]}"}}));
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "Error during log_prob calculation:\n"
      "Exception: normal_lpdf: Scale parameter is 0, but must be positive! "
      "(in 'korvex.velk', line 56, column 6 to column 51)\n\n",
      run.err);
  EXPECT_EQ(2u, csv_lines(run.files.at("output.csv")).size());
}

TEST(program_diagnose, gradient_test_passes_and_fails_by_its_error_bound) {
  const auto pass = run_korvex(with_data({"diagnose"}, {"random", "seed=3"}),
                               with_small_data());
  ASSERT_EQ(0, pass.status) << pass.err;
  EXPECT_NE(std::string::npos, pass.out.find("TEST GRADIENT MODE"));
  const std::string out = pass.files.at("output.csv");
  EXPECT_NE(std::string::npos,
            out.find("\n#  param idx           value           model     "
                     "finite diff           error\n"));
  EXPECT_NE(std::string::npos, out.find("\n#         11 "));

  // Every entry misses a bound of 1e-12: the status counts failures.
  const auto fail = run_korvex(
      with_data({"diagnose", "test=gradient", "error=1e-12"},
                {"random", "seed=3"}),
      with_small_data());
  EXPECT_EQ(1, fail.status);
  // Failed comparisons are the result, not an error: nothing on standard
  // error, and the table is written in full, one row per parameter.
  EXPECT_EQ("", fail.err);
  const std::string table = fail.files.at("output.csv");
  EXPECT_NE(std::string::npos,
            table.find("\n#  param idx           value           model     "
                       "finite diff           error\n"));
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(std::regex_search(
        table, std::regex("\n# +" + std::to_string(i)
                          + "( +[-0-9.e+]+){4}\n")))
        << "no row for parameter " << i << "\n" << table;
  EXPECT_EQ(std::string::npos, table.find("\n#         12 "));
}

}  // namespace
