/*
 * Checks that get_laplace_mode turns a CSV file from an optimization run, or a JSON file of
 * parameter values, into the model's unconstrained vector, and that it rejects files of another
 * kind or shape with an exact message. The expected vector comes from toy_mode, which transforms
 * the same constrained values through a test helper. The CSV texts are put together from a shared
 * comment block, a shared header and rows of eight fields.
 */
#include <velk/cmdline/laplace_mode.hpp>

#include <cmdline/file_test_support.hpp>
#include <cmdline/scratch_dir.hpp>
#include <model/toy_model.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using toy_model_namespace::toy_model;
using velk_test::message_of;
using velk_test::scratch_dir;

const std::string optimize_block
    = "# model = toy_model\n"
      "# method = optimize\n"
      "#   optimize\n"
      "#     save_iterations = true\n";
const std::string mode_header
    = "lp__,mu.1,sigma.1,theta.1.1,theta.2.1,theta.1.2,theta.2.2,mu_plus\n";

// theta_flat is in column order, as in mode_header: theta.1.1, theta.2.1, theta.1.2, theta.2.2.
// There are six unconstrained values, one each for mu and sigma and four for theta. The Map is
// just a view of u; the return type makes a copy before u is destroyed.
Eigen::VectorXd toy_mode(double mu, double sigma,
                         const std::vector<double>& theta_flat) {
  const std::vector<double> u
      = velk_test::toy_unconstrained(mu, sigma, theta_flat);
  return Eigen::Map<const Eigen::VectorXd>(u.data(), 6);
}

// With save_iterations every iteration is a row; the mode is the final
// point, the last row, not the starting point of the first.
TEST(get_laplace_mode, the_last_row_of_an_optimization_file) {
  scratch_dir dir;
  scratch_dir::write("mode.csv", optimize_block + mode_header
                                     + "-9,0,1,0,0,0,0,0\n"
                                       "-7,0.2,1.2,0.1,0.2,0.3,0.4,0.5\n"
                                       "-5,0.5,1.5,0,1,2,-0.5,2.5\n");
  const toy_model model({1.0});
  const Eigen::VectorXd mode = cmdvelk::get_laplace_mode("mode.csv", model);
  EXPECT_TRUE(mode.isApprox(toy_mode(0.5, 1.5, {0, 1, 2, -0.5})))
      << mode.transpose();

  // One row, as without save_iterations, and blank fields around values.
  scratch_dir::write("one.csv", optimize_block + mode_header
                                    + "-5, 0.5,1.5 ,0,1,2,-0.5,2.5\n\n");
  EXPECT_TRUE(cmdvelk::get_laplace_mode("one.csv", model)
                  .isApprox(toy_mode(0.5, 1.5, {0, 1, 2, -0.5})));
}

TEST(get_laplace_mode, a_json_mode_goes_through_the_initial_values) {
  scratch_dir dir;
  // JSON nests theta by rows: [[0, 2], [1, -0.5]] is the matrix that the CSV rows list by columns
  // as 0, 1, 2, -0.5, hence the same expected vector.
  scratch_dir::write("mode.json",
                     "{\"mu\": [0.5], \"sigma\": [1.5], "
                     "\"theta\": [[0, 2], [1, -0.5]]}");
  const toy_model model({1.0});
  EXPECT_TRUE(cmdvelk::get_laplace_mode("mode.json", model)
                  .isApprox(toy_mode(0.5, 1.5, {0, 1, 2, -0.5})));
}

TEST(get_laplace_mode, refuses_files_that_are_no_mode) {
  struct bad_case {
    std::string file;
    std::string content;
    std::string message;
  };
  // The eight columns are lp__, six parameter values and mu_plus. A row of seven values, a header
  // of two names and a file without rows give the same message. 1e400 is a well-formed number but
  // lies beyond the range of a double, so it counts as a bad value.
  const std::string values = "-5,0.5,1.5,0,1,2,-0.5,2.5\n";
  const std::vector<bad_case> cases = {
      {"mode.txt", "", "Mode file must be CSV or JSON, found mode.txt\n"},
      {"mode", "", "Mode file must be CSV or JSON, found mode\n"},
      {"mode.csv", "# method = sample (Default)\n" + mode_header + values,
       "CSV file is not output from Velk optimization\n"},
      {"mode.csv", optimize_block + mode_header + "-5,0.5,1.5,0,1,2,-0.5\n",
       "CSV file is incomplete, expecting at least 8 columns.\n"},
      {"mode.csv", optimize_block + "lp__,mu.1\n-5,0.5\n",
       "CSV file is incomplete, expecting at least 8 columns.\n"},
      {"mode.csv", optimize_block + mode_header,
       "CSV file is incomplete, expecting at least 8 columns.\n"},
      {"mode.csv",
       optimize_block
           + "lp__,sigma.1,mu.1,theta.1.1,theta.2.1,theta.1.2,theta.2.2,"
             "mu_plus\n"
           + values,
       "Mismatch between model params and VelkCSV file \"mode.csv\",  "
       "expecting param \"mu.1\", found \"sigma.1\"\n"},
      {"mode.csv", optimize_block + mode_header + "-5,0.5,abc,0,1,2,-0.5,2.5\n",
       "Error parsing CSV file, bad value for sigma.1\n"},
      {"mode.csv", optimize_block + mode_header + "-5,0.5,1e400,0,1,2,-0.5,2.5\n",
       "Error parsing CSV file, bad value for sigma.1\n"},
      {"none.csv", "", "Can't open specified file, \"none.csv\"\n"},
  };
  const toy_model model({1.0});
  for (const auto& c : cases) {
    scratch_dir dir;
    // none.csv is left unwritten to reach the failure to open; the two suffix cases are written as
    // empty files.
    if (c.file != "none.csv") scratch_dir::write(c.file, c.content);
    EXPECT_EQ(c.message, message_of([&] {
                cmdvelk::get_laplace_mode(c.file, model);
              }))
        << c.file << ": " << c.content;
  }
}

}  // namespace
