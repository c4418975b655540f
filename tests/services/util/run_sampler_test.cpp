// The chain runner for samplers that do not adapt: the output CSV layout
// (header, warm-up rows when saved, adaptation block, draws, timing), which
// iterations are kept and announced, and what a failure leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <services/message_log.hpp>
#include <services/util/chain_recorders.hpp>
#include <services/util/draw_model.hpp>
#include <services/util/string_writer.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/io/velk_csv_reader.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/fixed_param_sampler.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/run_sampler.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using velk::services::util::run_sampler;
using velk_test::counting_sampler;
using velk_test::draw_model;
using velk_test::message_log;
using velk_test::row_recorder;
using velk_test::stopping_interrupt;
using velk_test::string_writer;

const std::vector<double> start{0.5, -0.2};

// The lines of the output CSV file of a diagonal NUTS chain, matched one
// by one: header, the kept warm-up rows, the adaptation block, the draws
// and the timing block.
TEST(run_sampler, output_csv_layout) {
  const std::string row =
      "-?[0-9.e+-]+,[0-9.e+-]+,0\\.1,[0-9]+,[0-9]+,[01],[0-9.e+-]+(,-?[0-9.e+-]"
      "+){5}";
  for (bool save_warmup : {true, false}) {
    draw_model model;
    rng_t rng = velk::services::util::make_chain_rng(3, 1);
    velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(model, rng);
    string_writer out, diagnostics;
    message_log log;
    stopping_interrupt interrupt;
    run_sampler(sampler, model, start, 3, 4, 1, 0, save_warmup, rng, interrupt,
                log, out, diagnostics, 1, 1);

    std::vector<std::string> patterns{
        "lp__,accept_stat__,stepsize__,treedepth__,n_leapfrog__,divergent__,"
        "energy__,mu,tau,sigma,y\\.1,y\\.2"};
    if (save_warmup) patterns.insert(patterns.end(), 3, row);
    for (const char* p :
         {"# Adaptation terminated", "# Step size = 0\\.1",
          "# Diagonal elements of inverse mass matrix:", "# 1, 1"})
      patterns.push_back(p);
    patterns.insert(patterns.end(), 4, row);
    for (const char* p :
         {"# ", "#  Elapsed Time: [0-9.e+-]+ seconds \\(Warm-up\\)",
          "#                [0-9.e+-]+ seconds \\(Sampling\\)",
          "#                [0-9.e+-]+ seconds \\(Total\\)", "# "})
      patterns.push_back(p);

    const std::vector<std::string> lines = out.lines();
    ASSERT_EQ(lines.size(), patterns.size()) << out.text();
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
          << "line " << i << ": " << lines[i];
    EXPECT_EQ(interrupt.calls, 7);
    EXPECT_EQ(diagnostics.lines().size(), (save_warmup ? 3 : 0) + 4 + 1 + 5u);
  }
}

// Without saved warm-up draws the file reads back whole: header,
// adaptation, draws and the seconds of each phase.
TEST(run_sampler, output_csv_reads_back) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(3, 1);
  velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(model, rng);
  Eigen::VectorXd inv_metric(2);
  inv_metric << 0.5, 2;
  sampler.set_inv_metric(inv_metric);
  string_writer out(18);
  velk::callbacks::writer none;
  message_log log;
  stopping_interrupt interrupt;
  run_sampler(sampler, model, start, 20, 30, 1, 0, false, rng, interrupt, log,
              out, none, 1, 1);

  std::istringstream in(out.text());
  velk::io::velk_csv csv;
  velk::io::velk_csv_reader::read_metadata(in, csv.metadata);
  ASSERT_TRUE(velk::io::velk_csv_reader::read_header(in, csv.header));
  velk::io::velk_csv_reader::read_adaptation(in, csv.adaptation);
  velk::io::velk_csv_reader::read_samples(in, csv.samples, csv.timing);
  EXPECT_EQ(csv.header.size(), 12u);
  EXPECT_EQ(csv.header.back(), "y.2");
  EXPECT_EQ(csv.adaptation.step_size, 0.1);
  ASSERT_EQ(csv.adaptation.metric.rows(), 1);
  EXPECT_EQ(csv.adaptation.metric(0, 0), 0.5);
  EXPECT_EQ(csv.adaptation.metric(0, 1), 2);
  ASSERT_EQ(csv.samples.rows(), 30);
  ASSERT_EQ(csv.samples.cols(), 12);
  // sigma = 2 tau in every row, at full precision.
  for (Eigen::Index i = 0; i < 30; ++i)
    EXPECT_EQ(csv.samples(i, 9), 2 * csv.samples(i, 8)) << i;
  // Millisecond resolution.
  EXPECT_GE(csv.timing.warmup, 0);
  EXPECT_EQ(std::round(csv.timing.sampling * 1000), csv.timing.sampling * 1000);
}

// Which iterations log a progress line: the first of each phase, every
// refresh-th counted within the phase, and the last of the run.
TEST(run_sampler, progress_lines_table) {
  struct progress_case {
    int num_warmup, num_samples, refresh;
    std::size_t num_chains;
    std::vector<std::string> lines;
  };
  const progress_case cases[] = {
      {150,
       200,
       100,
       1,
       {"Iteration:   1 / 350 [  0%]  (Warmup)",
        "Iteration: 100 / 350 [ 28%]  (Warmup)",
        "Iteration: 151 / 350 [ 43%]  (Sampling)",
        "Iteration: 250 / 350 [ 71%]  (Sampling)",
        "Iteration: 350 / 350 [100%]  (Sampling)"}},
      {150, 200, 0, 1, {}},
      {150, 200, -5, 1, {}},
      {0,
       5,
       2,
       1,
       {"Iteration: 1 / 5 [ 20%]  (Sampling)",
        "Iteration: 2 / 5 [ 40%]  (Sampling)",
        "Iteration: 4 / 5 [ 80%]  (Sampling)",
        "Iteration: 5 / 5 [100%]  (Sampling)"}},
      {5,
       0,
       2,
       1,
       {"Iteration: 1 / 5 [ 20%]  (Warmup)",
        "Iteration: 2 / 5 [ 40%]  (Warmup)",
        "Iteration: 4 / 5 [ 80%]  (Warmup)",
        "Iteration: 5 / 5 [100%]  (Warmup)"}},
      {3,
       3,
       10,
       2,
       {"Chain [4] Iteration: 1 / 6 [ 16%]  (Warmup)",
        "Chain [4] Iteration: 4 / 6 [ 66%]  (Sampling)",
        "Chain [4] Iteration: 6 / 6 [100%]  (Sampling)"}},
  };
  for (const progress_case& c : cases) {
    draw_model model;
    rng_t rng = velk::services::util::make_chain_rng(3, 1);
    velk::mcmc::fixed_param_sampler sampler;
    velk::callbacks::writer none;
    message_log log;
    stopping_interrupt interrupt;
    run_sampler(sampler, model, start, c.num_warmup, c.num_samples, 1,
                c.refresh, false, rng, interrupt, log, none, none, 4,
                c.num_chains);
    std::vector<std::string> expected;
    for (const std::string& l : c.lines) expected.push_back("info: " + l);
    // The timing lines close the log.
    ASSERT_GE(log.messages.size(), 5u);
    log.messages.resize(log.messages.size() - 5);
    EXPECT_EQ(log.messages, expected)
        << c.num_warmup << " " << c.num_samples << " " << c.refresh;
    EXPECT_EQ(interrupt.calls, c.num_warmup + c.num_samples);
  }
}

// Thinning counts within each phase: of 4 saved warm-up iterations the
// 1st and 4th are kept, of 10 sampling iterations the 1st, 4th, 7th and
// 10th (log density = iteration).
TEST(run_sampler, thinning_keeps_phase_indices_divisible_by_thin) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(3, 1);
  counting_sampler sampler;
  row_recorder out, diagnostics;
  message_log log;
  stopping_interrupt interrupt;
  run_sampler(sampler, model, start, 4, 10, 3, 0, true, rng, interrupt, log,
              out, diagnostics, 1, 1);
  EXPECT_EQ(out.column("lp__"), (std::vector<double>{1, 4, 5, 8, 11, 14}));
  EXPECT_EQ(
      out.events,
      (std::vector<std::string>{
          "names", "row", "row", "text: Adaptation terminated",
          "text: state after 4", "row", "row", "row", "row", "blank",
          out.events.at(10), out.events.at(11), out.events.at(12), "blank"}));
  EXPECT_EQ(diagnostics.column("lp__"), out.column("lp__"));
}

// Zero warm-up: the block still precedes the first draw and the warm-up
// takes no time. Zero draws: header, kept warm-up rows, block, timing.
TEST(run_sampler, empty_phases_keep_the_layout) {
  struct phase_case {
    int num_warmup, num_samples;
    std::vector<std::string> events;
  };
  const phase_case cases[] = {
      {0,
       2,
       {"names", "text: Adaptation terminated", "text: state after 0", "row",
        "row", "blank"}},
      {2,
       0,
       {"names", "row", "row", "text: Adaptation terminated",
        "text: state after 2", "blank"}},
      {0,
       0,
       {"names", "text: Adaptation terminated", "text: state after 0",
        "blank"}},
  };
  for (const phase_case& c : cases) {
    draw_model model;
    rng_t rng = velk::services::util::make_chain_rng(3, 1);
    counting_sampler sampler;
    row_recorder out;
    velk::callbacks::writer none;
    message_log log;
    stopping_interrupt interrupt;
    run_sampler(sampler, model, start, c.num_warmup, c.num_samples, 1, 1, true,
                rng, interrupt, log, out, none, 1, 1);
    ASSERT_EQ(out.events.size(), c.events.size() + 4) << c.num_warmup;
    out.events.resize(c.events.size());
    EXPECT_EQ(out.events, c.events) << c.num_warmup;
    if (c.num_warmup == 0) {
      EXPECT_EQ(log.messages.at(log.messages.size() - 4).substr(0, 23),
                "info:  Elapsed Time: 0 ");
    }
  }
}

// A failure part-way leaves the rows written before it and no timing.
TEST(run_sampler, failure_passes_on_and_keeps_the_rows_written) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(3, 1);
  counting_sampler sampler;
  row_recorder out;
  velk::callbacks::writer none;
  message_log log;
  stopping_interrupt interrupt(6);
  try {
    run_sampler(sampler, model, start, 3, 5, 1, 0, true, rng, interrupt, log,
                out, none, 1, 1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "interrupted");
  }
  EXPECT_EQ(out.column("lp__"), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(out.events.back(), "row");
}

// A generated quantity out of its support costs its values, not the draw:
// every row is written, with NaN where y was not computed, and the reason
// is logged for each.
TEST(run_sampler, rows_with_failed_generated_quantities_are_kept) {
  draw_model model;
  model.gq_fail_above = 0;
  rng_t rng = velk::services::util::make_chain_rng(3, 1);
  velk::mcmc::fixed_param_sampler sampler;
  string_writer out;
  velk::callbacks::writer none;
  message_log log;
  stopping_interrupt interrupt;
  run_sampler(sampler, model, start, 0, 3, 1, 0, false, rng, interrupt, log,
              out, none, 1, 1);
  const std::vector<std::string> lines = out.lines();
  // Header, "Adaptation terminated" (this sampler has no state to write),
  // the draws, the timing block.
  ASSERT_EQ(lines.size(), 1 + 1 + 3 + 5u);
  EXPECT_EQ(lines[1], "# Adaptation terminated");
  for (std::size_t i = 2; i < 5; ++i)
    EXPECT_EQ(lines[i], "0,0,0.5,0.818731,1.63746,nan,nan") << i;
  const std::string reason =
      "info: draw_model: mu is 0.5, but must be less than or equal to 0";
  EXPECT_EQ(
      std::vector<std::string>(log.messages.begin(), log.messages.begin() + 3),
      std::vector<std::string>(3, reason));
}

TEST(run_sampler, refuses_settings_it_cannot_run_before_writing) {
  struct bad_case {
    int num_warmup, num_samples, thin;
    const char* message;
  };
  const int max = std::numeric_limits<int>::max();
  const bad_case cases[] = {
      {-1, 10, 1, "num_warmup is -1, but must be greater than or equal to 0"},
      {10, -3, 1, "num_samples is -3, but must be greater than or equal to 0"},
      {10, 10, 0, "thin is 0, but must be greater than or equal to 1"},
      {10, 10, -2, "thin is -2, but must be greater than or equal to 1"},
      {max, 1, 1,
       "num_warmup + num_samples is 2147483648, but must be less than or "
       "equal to 2147483647"},
  };
  for (const bad_case& c : cases) {
    draw_model model;
    rng_t rng = velk::services::util::make_chain_rng(3, 1);
    counting_sampler sampler;
    row_recorder out;
    velk::callbacks::writer none;
    message_log log;
    stopping_interrupt interrupt;
    try {
      run_sampler(sampler, model, start, c.num_warmup, c.num_samples, c.thin, 1,
                  true, rng, interrupt, log, out, none, 1, 1);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(out.events.empty()) << c.message;
    EXPECT_EQ(sampler.transitions, 0) << c.message;
  }
}

}  // namespace
