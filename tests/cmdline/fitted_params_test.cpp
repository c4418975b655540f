/*
 * Reads the draws of an earlier sampling run from csv, or one set of parameters from json, and
 * maps them to the model's unconstrained scale. parse_velk_csv comes first: it checks the header
 * against the model's parameter names and reports where the parameter columns start and how many
 * rows and columns they span. unconstrain_params_csv then needs those three numbers together with
 * the parsed file. Expected values come from toy_unconstrained, which computes the same transforms
 * independently of the model.
 */
#include <velk/cmdline/fitted_params.hpp>

#include <cmdline/file_test_support.hpp>
#include <cmdline/scratch_dir.hpp>
#include <model/toy_model.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using toy_model_namespace::toy_model;
using velk_test::message_of;
using velk_test::scratch_dir;
using velk_test::toy_unconstrained;

// Seven sampler columns come first, then the model's six parameters, then the derived mu_plus.
// Theta is listed with its first index fastest: 1.1, 2.1, 1.2, 2.2.
const std::string toy_header
    = "lp__,accept_stat__,stepsize__,treedepth__,n_leapfrog__,divergent__,"
      "energy__,mu.1,sigma.1,theta.1.1,theta.2.1,theta.1.2,theta.2.2,"
      "mu_plus\n";

// A sampling output file as the chain writes it: comment block, header,
// adaptation, draws (a blank line among them) and the timing lines.
const std::string toy_fit
    = "# model = toy_model\n"
      "# method = sample (Default)\n"
      + toy_header
      + "# Adaptation terminated\n"
        "# Step size = 0.8\n"
        "# Diagonal elements of inverse mass matrix:\n"
        "# 1, 1, 1, 1, 1, 1\n"
        "-5,0.9,0.8,2,3,0,6,0.5,1.5,0,1,2,-0.5,2.5\n"
        "\n"
        "-6,0.8,0.8,2,3,0,7, 0.25 ,2,0.5,1,2,0,2.75\n"
        "#\n"
        "#  Elapsed Time: 0.5 seconds (Warm-up)\n"
        "#                0.25 seconds (Sampling)\n"
        "#                0.75 seconds (Total)\n"
        "#\n";

// The 99s are values no test expects, so a result that parse_velk_csv failed to set would be
// noticed.
struct parsed {
  velk::io::velk_csv fitted;
  std::size_t offset = 99, rows = 99, cols = 99;
};

// Refusals leave as exceptions, so a returned value means the file was accepted for this model.
parsed parse(const toy_model& model, const std::string& file) {
  parsed p;
  cmdvelk::parse_velk_csv(file, cmdvelk::get_constrained_param_names(model),
                          p.fitted, p.offset, p.rows, p.cols);
  return p;
}

TEST(parse_velk_csv, reads_the_draws_of_a_sampling_file) {
  scratch_dir dir;
  scratch_dir::write("fit.csv", toy_fit);
  const toy_model model({1.0});
  const parsed p = parse(model, "fit.csv");
  // The offset 7 is the zero-based column of mu.1, after the seven sampler columns. The blank line
  // between the draws adds no row, and mu_plus is not counted among the six parameter columns.
  EXPECT_EQ(7u, p.offset);
  EXPECT_EQ(2u, p.rows);
  EXPECT_EQ(6u, p.cols);
  EXPECT_EQ(14u, p.fitted.header.size());
  EXPECT_EQ("toy_model", p.fitted.metadata.model);
  EXPECT_EQ(0.8, p.fitted.adaptation.step_size);
  ASSERT_EQ(2, p.fitted.samples.rows());
  // The matrix keeps all 14 columns of the file, which is why the offset is needed to find the
  // parameters in it.
  ASSERT_EQ(14, p.fitted.samples.cols());
  // Row 1, column 7 is the second draw's mu.1, written as " 0.25 " in the file: blanks around a
  // number are accepted.
  EXPECT_EQ(0.25, p.fitted.samples(1, 7));
  EXPECT_EQ(2.75, p.fitted.samples(1, 13));
  EXPECT_EQ(0.5, p.fitted.timing.warmup);
  EXPECT_EQ(0.25, p.fitted.timing.sampling);
}

TEST(parse_velk_csv, out_of_range_values_are_clamped_or_nan) {
  scratch_dir dir;
  // 1e400 and 1e5000 both exceed the largest double, about 1.8e308, yet the first becomes infinity
  // and the second NaN, while 1e-400 drops to 0. Parsing does not check support either: sigma.1 is
  // read as minus infinity without complaint.
  scratch_dir::write("fit.csv", toy_header
                                    + "1,1,1,1,1,0,1,1e400,-1e400,1e5000,"
                                      "1e-400,0,0,0\n");
  const toy_model model({1.0});
  const parsed p = parse(model, "fit.csv");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(inf, p.fitted.samples(0, 7));
  EXPECT_EQ(-inf, p.fitted.samples(0, 8));
  // NaN compares unequal to itself, so EXPECT_EQ could not be used.
  EXPECT_TRUE(std::isnan(p.fitted.samples(0, 9)));
  EXPECT_EQ(0.0, p.fitted.samples(0, 10));
}

TEST(parse_velk_csv, a_file_without_draws_keeps_the_header_width) {
  scratch_dir dir;
  // A header without draws is valid: it gives a matrix of 0 rows and 14 columns, and
  // unconstraining it gives an empty result, not an error.
  scratch_dir::write("fit.csv", "# method = sample\n" + toy_header);
  const toy_model model({1.0});
  const parsed p = parse(model, "fit.csv");
  EXPECT_EQ(0u, p.rows);
  EXPECT_EQ(0, p.fitted.samples.rows());
  EXPECT_EQ(14, p.fitted.samples.cols());
  EXPECT_TRUE(cmdvelk::unconstrain_params_csv(model, p.fitted, p.offset,
                                              p.rows, p.cols)
                  .empty());
}

TEST(parse_velk_csv, refuses_files_that_do_not_fit_the_model) {
  const std::string draw = "-5,0.9,0.8,2,3,0,6,0.5,1.5,0,1,2,-0.5,2.5\n";
  struct bad_case {
    std::string content;
    std::string message;
  };
  // Rows and columns in the messages count from 1 and rows count draws, not file lines: column 8
  // is index 7, mu.1. The swapped header shows that parameter order matters. It has 8 names above
  // a draw of 14 values and still reports the mismatch, so names are compared before row widths.
  const std::vector<bad_case> cases = {
      {"# method = sample\n" + draw,
       "Error reading fitted param names from sample csv file \"fit.csv\"\n"},
      {"", "Error reading fitted param names from sample csv file \"fit.csv\"\n"},
      {toy_header + draw + "-5,0.9,0.8,2,3,0,6,0.5,1.5,0,1,2,-0.5\n",
       "Error: expected 14 columns, but found 13 instead for row 2"},
      {toy_header + "-5,0.9,0.8,2,3,0,6,abc,1.5,0,1,2,-0.5,2.5\n",
       "Error: no number in row 1, column 8 (mu.1): 'abc'"},
      {"lp__,accept_stat__,sigma.1,mu.1,theta.1.1,theta.2.1,theta.1.2,"
       "theta.2.2\n"
           + draw,
       "Mismatch between model and fitted_parameters csv file \"fit.csv\"\n"},
      {"lp__,mu.1,sigma.1\n1,2,3\n",
       "Mismatch between model and fitted_parameters csv file \"fit.csv\"\n"},
      {toy_header + "-5,0.9,0.8,2,3,0,6,0.5,1.5,0\n",
       "Error: expected 14 columns, but found 10 instead for row 1"},
  };
  const toy_model model({1.0});
  for (const auto& c : cases) {
    // A new directory per case keeps one case's fit.csv from being read by the next.
    scratch_dir dir;
    scratch_dir::write("fit.csv", c.content);
    EXPECT_EQ(c.message, message_of([&] { parse(model, "fit.csv"); }))
        << c.content;
  }
  scratch_dir dir;
  EXPECT_EQ("Can't open specified file, \"none.csv\"\n",
            message_of([&] { parse(model, "none.csv"); }));
}

void expect_near(const std::vector<double>& expected,
                 const std::vector<double>& found) {
  // The size check guards the indexing below. A failed ASSERT returns from this helper alone, not
  // from the calling test.
  ASSERT_EQ(expected.size(), found.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(expected[i], found[i], 1e-14) << i;
}

TEST(unconstrain_params_csv, one_unconstrained_vector_per_draw) {
  scratch_dir dir;
  scratch_dir::write("fit.csv", toy_fit);
  const toy_model model({1.0});
  const parsed p = parse(model, "fit.csv");
  const auto draws = cmdvelk::unconstrain_params_csv(model, p.fitted, p.offset,
                                                     p.rows, p.cols);
  ASSERT_EQ(2u, draws.size());
  // The file order 0, 1, 2, -0.5 becomes 0, 2, 1, -0.5 row by row. For example, theta 1 maps to
  // log(2 / 2) = 0 and theta 0 to log(1 / 3). The trailing mu_plus of 2.5 takes no part.
  expect_near(toy_unconstrained(0.5, 1.5, {0, 1, 2, -0.5}), draws[0]);
  expect_near(toy_unconstrained(0.25, 2, {0.5, 1, 2, 0}), draws[1]);
}

TEST(unconstrain_params, a_value_outside_its_support_is_refused) {
  const toy_model model({1.0});
  // The second value is sigma, and -1 has no logarithm. The message joins the model's own error,
  // with its source position, to a closing line that says what failed.
  EXPECT_EQ(
      "Exception: lb_free: Lower bounded variable is -1, but must be greater "
      "than or equal to 0.000000 (in 'toy.velk', line 5, column 2 to column "
      "32)\nBad or missing parameter values, cannot unconstrain.\n",
      message_of(
          [&] { cmdvelk::unconstrain_params(model, {0, -1, 0, 0, 0, 0}); }));
}

// What the model prints while unconstraining follows the message.
TEST(unconstrain_params, the_model_output_is_appended) {
  toy_model model({1.0});
  // The printed text is expected on its own line after a tab, behind the complete error message.
  model.transform_text = "checking sigma";
  EXPECT_EQ(
      "Exception: lb_free: Lower bounded variable is -1, but must be greater "
      "than or equal to 0.000000 (in 'toy.velk', line 5, column 2 to column "
      "32)\nBad or missing parameter values, cannot unconstrain.\n\tchecking "
      "sigma\n",
      message_of(
          [&] { cmdvelk::unconstrain_params(model, {0, -1, 0, 0, 0, 0}); }));
}

TEST(unconstrain_params_var_context, reads_the_parameters_by_name) {
  scratch_dir dir;
  // JSON nests theta by rows, so [[0, 2], [1, -0.5]] is the same matrix as 0, 1, 2, -0.5 in csv
  // order, and the result equals that of the first csv draw.
  scratch_dir::write("params.json",
                     "{\"mu\": [0.5], \"sigma\": [1.5], "
                     "\"theta\": [[0, 2], [1, -0.5]]}");
  const toy_model model({1.0});
  expect_near(toy_unconstrained(0.5, 1.5, {0, 1, 2, -0.5}),
              cmdvelk::unconstrain_params_var_context("params.json", model));

  // Sigma and theta are both absent, but the error names sigma, the first one missing in
  // declaration order.
  scratch_dir::write("partial.json", "{\"mu\": [0.5]}");
  EXPECT_EQ(
      "Exception: mismatch in number dimensions declared and found in "
      "context; processing stage=parameter initialization; variable "
      "name=sigma; dims declared=(1); dims found=() (in 'toy.velk', line 5, "
      "column 2 to column 32)\nBad or missing parameter values, cannot "
      "unconstrain.\n",
      message_of([&] {
        cmdvelk::unconstrain_params_var_context("partial.json", model);
      }));
}

}  // namespace
