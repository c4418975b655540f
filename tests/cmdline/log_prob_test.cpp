/*
 * Checks the two halves of evaluating a model at given points: get_uparams_r reads the points from
 * a JSON or R file, and services_log_prob_grad writes a table with a header and a row of log
 * density and gradient for each point it evaluates. Both run on toy_model, whose six unconstrained
 * values are mu, the log of sigma and four theta values. The table tests pass their points
 * directly and compare values with those of velk::model::log_prob_grad.
 */
#include <velk/cmdline/get_uparams_r.hpp>
#include <velk/cmdline/services_log_prob_grad.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <cmdline/file_test_support.hpp>
#include <cmdline/scratch_dir.hpp>
#include <model/toy_model.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using toy_model_namespace::toy_model;
using velk_test::lines_of;
using velk_test::message_of;
using velk_test::scratch_dir;

using points = std::vector<std::vector<double>>;

TEST(get_uparams_r, one_point_per_row_of_params_r) {
  struct read_case {
    std::string file;
    std::string content;
    points expected;
  };
  // A flat list of six is one point, while a nested list gives one point per inner list.
  const std::vector<read_case> cases = {
      {"u.json", "{\"params_r\": [1, 2, 3, 4, 5, 6]}", {{1, 2, 3, 4, 5, 6}}},
      {"u.json",
       "{\"params_r\": [[1, 2, 3, 4, 5, 6], [7, 8, 9, 10, 11, 12]]}",
       {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
      // R lists an array's values column by column.
      {"u.R",
       "params_r <- structure(c(1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 6, 12), "
       ".Dim = c(2, 6))",
       {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
  };
  const toy_model model({1.0});
  for (const auto& c : cases) {
    scratch_dir dir;
    scratch_dir::write(c.file, c.content);
    std::stringstream ignored;
    // Hides what the reader may print to standard error. The old buffer has to be back before
    // ignored is destroyed at the end of the pass, as std::cerr would otherwise keep a dangling
    // pointer.
    auto* saved = std::cerr.rdbuf(ignored.rdbuf());
    const points found = cmdvelk::get_uparams_r(c.file, model);
    std::cerr.rdbuf(saved);
    EXPECT_EQ(c.expected, found) << c.content;
  }
}

TEST(get_uparams_r, refuses_missing_or_misshapen_params_r) {
  const std::string none
      = "Unconstrained parameters file has no variable 'params_r' with "
        "unconstrained parameter values!";
  const std::string count
      = "Incorrect number of unconstrained parameters provided! Model has 6 "
        "parameters but ";
  struct bad_case {
    std::string content;  // empty: no file name at all
    std::string message;
  };
  // The number reported is the values per point, not the total: two rows of five give 5, not 10,
  // and a bare number counts as one value.
  const std::vector<bad_case> cases = {
      {"", none},
      {"{\"theta\": [1, 2]}", none},
      {"{\"params_r\": [1, 2, 3, 4, 5, 6, 7]}", count + "7 were found."},
      {"{\"params_r\": [[1, 2, 3, 4, 5], [6, 7, 8, 9, 10]]}",
       count + "5 were found."},
      {"{\"params_r\": 1.5}", count + "1 were found."},
  };
  const toy_model model({1.0});
  for (const auto& c : cases) {
    scratch_dir dir;
    std::string file;
    if (!c.content.empty()) {
      file = "u.json";
      scratch_dir::write(file, c.content);
    }
    EXPECT_EQ(c.message,
              message_of([&] { cmdvelk::get_uparams_r(file, model); }))
        << c.content;
  }
}

// Parses one data row; the header line would make std::stod throw, as its fields are not numbers.
std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> values;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) values.push_back(std::stod(field));
  return values;
}

// The table holds log_prob_grad's values, with the Jacobian flag chosen.
// Without the Jacobian the log density is lower by exactly the log-
// Jacobian: u for sigma = exp(u), and log(4) + log(s) + log(1 - s) with
// s = inv_logit(u) for each theta = -1 + 4 s.
TEST(services_log_prob_grad, log_density_and_gradient_per_point) {
  const toy_model model({0.5, -1.0, 2.0});
  const points set = {{0.1, 0.2, 0.3, -0.4, 0.5, -0.6},
                      {-1, 0.5, 1, 0, -1, 2}};
  // Seventeen significant digits bring a double back from text exactly, which lets the rows be
  // compared below without a tolerance.
  std::ostringstream with, without;
  cmdvelk::services_log_prob_grad(model, true, set, 17, with);
  cmdvelk::services_log_prob_grad(model, false, set, 17, without);

  const auto with_lines = lines_of(with.str());
  const auto without_lines = lines_of(without.str());
  ASSERT_EQ(3u, with_lines.size());
  ASSERT_EQ(3u, without_lines.size());
  const std::string header
      = "lp__,g_mu.1,g_sigma.1,g_theta.1.1,g_theta.1.2,g_theta.2.1,"
        "g_theta.2.2";
  EXPECT_EQ(header, with_lines[0]);
  EXPECT_EQ(header, without_lines[0]);

  for (std::size_t k = 0; k < set.size(); ++k) {
    std::vector<double> grad;
    const double lp = velk::model::log_prob_grad<true, true>(
        model, set[k], std::vector<int>(), grad);
    std::vector<double> expected{lp};
    expected.insert(expected.end(), grad.begin(), grad.end());
    EXPECT_EQ(expected, numbers_of(with_lines[k + 1])) << k;

    // Starts with sigma's term, which is u itself; mu is unconstrained and adds nothing. A theta
    // value at u = 0 has s = 0.5 and adds log(4) + 2 log(0.5) = 0, as the fourth value of the
    // second point does.
    double log_jacobian = set[k][1];
    for (std::size_t i = 2; i < 6; ++i) {
      const double s = 1 / (1 + std::exp(-set[k][i]));
      log_jacobian += std::log(4.0) + std::log(s) + std::log1p(-s);
    }
    // The difference of two rounded log densities is not exact, hence the tolerance.
    EXPECT_NEAR(log_jacobian, numbers_of(with_lines[k + 1])[0]
                                  - numbers_of(without_lines[k + 1])[0],
                1e-12)
        << k;
  }
}

TEST(services_log_prob_grad, significant_figures) {
  const toy_model model({0.5});
  const points set = {{0.1, 0.2, 0.3, -0.4, 0.5, -0.6}};
  std::vector<double> grad;
  const double lp = velk::model::log_prob_grad<true, true>(
      model, set[0], std::vector<int>(), grad);
  for (const int sig_figs : {-1, 3, 9}) {
    std::ostringstream out;
    cmdvelk::services_log_prob_grad(model, true, set, sig_figs, out);
    std::ostringstream expected;
    // A negative setting stands for the stream's default of 6 digits, so -1 expects the same text
    // as 6 would.
    expected.precision(sig_figs < 0 ? 6 : sig_figs);
    expected << lp;
    const std::string row = lines_of(out.str())[1];
    EXPECT_EQ(expected.str(), row.substr(0, row.find(','))) << sig_figs;
  }
}

TEST(services_log_prob_grad, a_failing_point_keeps_the_lines_before_it) {
  const toy_model model({0.5});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const points set = {{0.1, 0.2, 0.3, -0.4, 0.5, -0.6},
                      {nan, 0.2, 0.3, -0.4, 0.5, -0.6},
                      {0.1, 0.2, 0.3, -0.4, 0.5, -0.6}};
  std::ostringstream out;
  EXPECT_THROW(cmdvelk::services_log_prob_grad(model, true, set, -1, out),
               std::domain_error);
  // The header and the first row remain. The exception ends the run at the second point, so the
  // valid third one gets no row.
  EXPECT_EQ(2u, lines_of(out.str()).size()) << out.str();
}

// The first row is the run's first result: the caller hears of it once,
// after its point is evaluated and before its line is written, and not at
// all when the first point fails.
TEST(services_log_prob_grad, first_row_is_reported_before_its_line) {
  const toy_model model({0.5});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> good{0.1, 0.2, 0.3, -0.4, 0.5, -0.6};
  const std::vector<double> bad{nan, 0.2, 0.3, -0.4, 0.5, -0.6};
  struct first_case {
    points set;
    int calls;
  };
  // Two good points still give one call; a bad first point throws before the call, and the good
  // one after it is not reached.
  const std::vector<first_case> cases = {{{good, good}, 1}, {{bad, good}, 0}};
  for (const first_case& c : cases) {
    std::ostringstream out;
    int calls = 0;
    std::size_t lines_at_call = 0;
    try {
      cmdvelk::services_log_prob_grad(model, true, c.set, -1, out, [&] {
        ++calls;
        // lines_of also counts an unended last line, so a count of 1 shows that not even part of
        // the row had been written.
        lines_at_call = lines_of(out.str()).size();
      });
    } catch (const std::domain_error&) {
    }
    EXPECT_EQ(c.calls, calls);
    // The header only.
    if (calls == 1) {
      EXPECT_EQ(1u, lines_at_call);
    }
  }
}

}  // namespace
