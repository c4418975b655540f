// Warm-up adaptation from the shell: a warm-up without a terminal buffer
// ends on a closing metric window, with no step-size update after it.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using korvex_test::column;
using korvex_test::csv_lines;
using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

// The value of the adaptation block's "# Step size = " line.
std::string adapted_step_size(const std::string& csv) {
  const std::string tag = "# Step size = ";
  const std::size_t at = csv.find(tag);
  if (at == std::string::npos) return "";
  const std::size_t begin = at + tag.size();
  return csv.substr(begin, csv.find('\n', begin) - begin);
}

std::vector<std::string> sample_run(const std::vector<std::string>& algorithm,
                                    const std::string& term_buffer) {
  std::vector<std::string> args{"sample", "num_samples=200", "num_warmup=200",
                                "adapt", "term_buffer=" + term_buffer};
  args.insert(args.end(), algorithm.begin(), algorithm.end());
  return with_data(args, {"random", "seed=4"});
}

// The step size found by the search at the last window stands: it is the
// model's own, not exp(0) = 1 from a dual average with no update (which
// left every draw divergent and equal, with a mean accept_stat__ of 4e-179).
TEST(program_adaptation, no_terminal_buffer_keeps_the_searched_step_size) {
  struct engine_case {
    const char* label;
    std::vector<std::string> algorithm;
    bool nuts;
  };
  const engine_case cases[] = {
      {"nuts diag_e", {}, true},
      {"nuts dense_e", {"algorithm=hmc", "metric=dense_e"}, true},
      {"static diag_e", {"algorithm=hmc", "engine=static"}, false},
      {"static dense_e",
       {"algorithm=hmc", "engine=static", "metric=dense_e"},
       false},
  };
  for (const engine_case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto run = run_korvex(sample_run(c.algorithm, "0"), with_small_data());
    ASSERT_EQ(0, run.status) << run.err;
    const std::string csv = run.files.at("output.csv");
    const std::string step = adapted_step_size(csv);
    ASSERT_NE("", step) << csv;
    EXPECT_NE("1", step);
    const double value = std::stod(step);
    EXPECT_TRUE(std::isfinite(value) && value > 0) << step;

    const std::vector<double> steps = column(csv, "stepsize__");
    ASSERT_EQ(200u, steps.size());
    for (double s : steps) ASSERT_NEAR(value, s, 5e-6 * value);

    if (!c.nuts) continue;
    // The static engine's longer trajectories can outgrow a step size
    // searched for one leapfrog step, so only No-U-Turn chains are held to
    // moving well on this seed.
    const std::vector<double> accept = column(csv, "accept_stat__");
    const double mean_accept =
        std::accumulate(accept.begin(), accept.end(), 0.0) / accept.size();
    EXPECT_GT(mean_accept, 0.5);
    const std::vector<double> divergent = column(csv, "divergent__");
    EXPECT_LT(std::accumulate(divergent.begin(), divergent.end(), 0.0), 50);
    const std::vector<double> lp = column(csv, "lp__");
    EXPECT_GT(std::set<double>(lp.begin(), lp.end()).size(), 150u);
  }
}

// The unit metric has no windows, so the dual averaging is never restarted
// and the terminal buffer changes nothing but the recorded setting.
TEST(program_adaptation, unit_metric_ignores_the_terminal_buffer) {
  for (const std::string engine : {"nuts", "static"}) {
    SCOPED_TRACE(engine);
    const std::vector<std::string> algorithm{"algorithm=hmc",
                                             "engine=" + engine,
                                             "metric=unit_e"};
    const auto none = run_korvex(sample_run(algorithm, "0"), with_small_data());
    const auto usual =
        run_korvex(sample_run(algorithm, "50"), with_small_data());
    ASSERT_EQ(0, none.status) << none.err;
    ASSERT_EQ(0, usual.status) << usual.err;
    const std::string csv_none = none.files.at("output.csv");
    const std::string csv_usual = usual.files.at("output.csv");
    EXPECT_EQ(adapted_step_size(csv_usual), adapted_step_size(csv_none));
    EXPECT_NE("1", adapted_step_size(csv_none));
    EXPECT_EQ(csv_lines(csv_usual), csv_lines(csv_none));
  }
}

}  // namespace
