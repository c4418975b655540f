// The fixed-parameter services: every row repeats the chain's initial
// values with lp__ and accept_stat__ 0 while the generated quantities are
// drawn afresh; no warm-up and no gradient timing; unusable initial values
// are 78 and an exception of the loop 70.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <services/message_log.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/draw_model.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <support/gaussian_model.hpp>
#include <vector>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/services/sample/fixed_param.hpp>

namespace {

using velk_test::chain_outputs;
using velk_test::message_log;
using velk_test::split_lines;
using velk_test::timeless;
using contexts = std::vector<std::shared_ptr<velk::io::var_context>>;
namespace vs = velk::services::sample;

// The draw rows of a chain's CSV text, split at the commas.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
  // An empty line, a comment and the header, known by its leading lp__, are dropped. A row such as
  // "0,0,1.5" becomes the three cells "0", "0" and "1.5"; they stay text, so comparisons are of
  // the printed digits.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : split_lines(text)) {
    if (line.empty() || line[0] == '#' || line.find("lp__") == 0) continue;
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// One context object per chain, so that a test can replace the entry of a single chain and leave
// the others empty.
contexts empty_inits(std::size_t n) {
  contexts c;
  for (std::size_t i = 0; i < n; ++i)
    c.push_back(std::make_shared<velk::io::empty_var_context>());
  return c;
}

class fixed_param_service : public ::testing::Test {
 protected:
  // The tests with several chains need the chains to run one after another: an interrupt count
  // shared by the chains, or the first line of the log, is predictable only then.
  void SetUp() override { velk_test::one_thread(); }

  // Seed and radius are fixed here, so two calls with the same chain id must draw the same. Output
  // goes to index 0 of out, which therefore needs at least one chain.
  int single(velk::model::model_base& model, const velk::io::var_context& init,
             unsigned int chain, int num_samples, int thin, message_log& log,
             chain_outputs& out) {
    return vs::fixed_param(model, init, 4711, chain, 1.25, num_samples, thin, 3,
                           interrupt, log, out.init[0], out.sample[0],
                           out.diagnostic[0]);
  }

  // Uses the same seed and radius as single, so that the two can be compared. Thinning is fixed at
  // 1, so a complete chain has num_samples rows. Both init and out need n entries.
  int multi(velk::model::model_base& model, std::size_t n, const contexts& init,
            unsigned int first_id, int num_samples, message_log& log,
            chain_outputs& out) {
    return vs::fixed_param(model, n, init, 4711, first_id, 1.25, num_samples, 1,
                           3, interrupt, log, out.init, out.sample,
                           out.diagnostic);
  }

  // For the runs meant to reach their end; the tests that stop a chain pass an interrupt of their
  // own.
  velk::callbacks::interrupt interrupt;
};

TEST_F(fixed_param_service, rows_repeat_the_initial_values_with_fresh_draws) {
  velk_test::draw_model model;
  velk::io::empty_var_context init;
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(0, single(model, init, 2, 10, 1, log, out));
  EXPECT_EQ("lp__,accept_stat__,mu,tau,sigma,y.1,y.2",
            split_lines(out.sample_text(0))[0]);
  const auto rows = rows_of(out.sample_text(0));
  ASSERT_EQ(10u, rows.size());
  for (const auto& row : rows) {
    // Two sampler columns, three parameters and two generated quantities; the size is checked
    // first because the cells are then read by index.
    ASSERT_EQ(7u, row.size());
    EXPECT_EQ("0", row[0]);
    EXPECT_EQ("0", row[1]);
    EXPECT_EQ(rows[0][2], row[2]);
    EXPECT_EQ(rows[0][3], row[3]);
    EXPECT_EQ(rows[0][4], row[4]);
  }
  // Cells 5 and 6 are y.1 and y.2. Equal values in neighbouring rows would mean that the generated
  // quantities were computed once and repeated.
  EXPECT_NE(rows[0][5], rows[1][5]);
  EXPECT_NE(rows[1][6], rows[2][6]);
  // The initial values written to init_writer are the unconstrained ones
  // every row repeats: mu itself.
  EXPECT_EQ(rows[0][2],
            split_lines(out.init_text(0))[0].substr(0, rows[0][2].size()));
  for (const std::string& m : log.messages)
    EXPECT_EQ(std::string::npos, m.find("Gradient evaluation"));
  EXPECT_NE(std::string::npos,
            out.sample_text(0).find("#  Elapsed Time: 0 seconds (Warm-up)"));
}

// Iterations 1, 4, 7 and 10 are kept.
TEST_F(fixed_param_service, thinning_keeps_every_third_draw_from_the_first) {
  velk_test::draw_model model;
  velk::io::empty_var_context init;
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(0, single(model, init, 1, 10, 3, log, out));
  // Keeping iterations 3, 6 and 9 instead would give three rows, so the count also tells where
  // thinning starts.
  EXPECT_EQ(4u, rows_of(out.sample_text(0)).size());
}

TEST_F(fixed_param_service, no_draws_give_the_headers_and_the_timing) {
  velk_test::draw_model model;
  velk::io::empty_var_context init;
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(0, single(model, init, 1, 0, 1, log, out));
  EXPECT_TRUE(rows_of(out.sample_text(0)).empty());
  const auto lines = split_lines(out.sample_text(0));
  // The header and the timing block; the size is checked before lines are read by index.
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("lp__,accept_stat__,mu,tau,sigma,y.1,y.2", lines[0]);
  EXPECT_EQ("#  Elapsed Time: 0 seconds (Warm-up)", lines[2]);
  // Equality with the whole line also shows that no further diagnostic columns follow these two.
  EXPECT_EQ("lp__,accept_stat__", split_lines(out.diagnostic_text(0))[0]);
}

TEST_F(fixed_param_service,
       unusable_initial_values_are_78_with_nothing_written) {
  // The start (0.5, 0) lies where this model cannot be evaluated, and since the context gives all
  // of x, nothing is left to draw at random.
  velk_test::gaussian_model model(Eigen::Vector2d(0, 0),
                                  Eigen::Matrix2d::Identity(), 0, 0.0);
  velk::io::array_var_context init({"x"}, {0.5, 0.0}, {{2}});
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(78, single(model, init, 1, 10, 1, log, out));
  EXPECT_EQ("error: Initialization failed.", log.messages.back());
  // Not even a header is there, so initialisation has to come before the first write.
  EXPECT_EQ("", out.sample_text(0));
  EXPECT_EQ("", out.diagnostic_text(0));
}

// A failure that is not a rejected value leaves the loop: the header and
// the rows so far stay, without timing lines.
TEST_F(fixed_param_service,
       exception_in_the_loop_is_70_and_keeps_earlier_rows) {
  // The interrupt is called once per iteration, before that iteration's row is written. The third
  // call throws, so the rows of iterations 1 and 2 remain.
  struct stop_at_third : velk::callbacks::interrupt {
    int calls = 0;
    void operator()() override {
      if (++calls == 3) throw std::runtime_error("stopped by the user");
    }
  } stop;
  velk_test::draw_model model;
  velk::io::empty_var_context init;
  message_log log;
  chain_outputs out(1);
  // Called directly, since single would pass the fixture's own interrupt.
  EXPECT_EQ(70, vs::fixed_param(model, init, 4711, 1, 1.25, 10, 1, 3, stop, log,
                                out.init[0], out.sample[0], out.diagnostic[0]));
  EXPECT_EQ("error: stopped by the user", log.messages.back());
  EXPECT_EQ(2u, rows_of(out.sample_text(0)).size());
  EXPECT_EQ(std::string::npos, out.sample_text(0).find("Elapsed Time"));
}

TEST_F(fixed_param_service, one_of_several_chains_is_the_single_chain_run) {
  velk_test::draw_model model;
  message_log one_log, single_log;
  chain_outputs one(1), alone(1);
  // Chain id 5 is given once as the first id of a run of one chain and once as the id of a single
  // chain; both must select the same random stream.
  EXPECT_EQ(0, multi(model, 1, empty_inits(1), 5, 10, one_log, one));
  velk::io::empty_var_context init;
  EXPECT_EQ(0, vs::fixed_param(model, init, 4711, 5, 1.25, 10, 1, 3, interrupt,
                               single_log, alone.init[0], alone.sample[0],
                               alone.diagnostic[0]));
  // Elapsed times differ from run to run, so both texts go through timeless before they are
  // compared.
  EXPECT_EQ(timeless(alone.sample_text(0)), timeless(one.sample_text(0)));
  // The log must agree too, so the call for several chains may not label its messages differently
  // when it runs just one.
  EXPECT_EQ(timeless(single_log.messages), timeless(one_log.messages));

  message_log none_log;
  chain_outputs none(0);
  // No chains is a valid request: it succeeds at once, with empty inputs and outputs and an empty
  // log.
  EXPECT_EQ(0, multi(model, 0, contexts(), 5, 10, none_log, none));
  EXPECT_TRUE(none_log.messages.empty());
}

// Chain i of a run with first id 7 draws as the single chain with id 7 + i;
// every header is written before any chain draws.
TEST_F(fixed_param_service, chains_draw_from_their_own_streams) {
  velk_test::draw_model model;
  const std::size_t n = 3;
  message_log log;
  chain_outputs out(n);
  // Chains 0, 1 and 2 get the ids 7, 8 and 9.
  EXPECT_EQ(0, multi(model, n, empty_inits(n), 7, 6, log, out));
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    velk::io::empty_var_context init;
    message_log single_log;
    chain_outputs single(1);
    EXPECT_EQ(
        0, vs::fixed_param(model, init, 4711, 7 + static_cast<unsigned int>(i),
                           1.25, 6, 1, 3, interrupt, single_log, single.init[0],
                           single.sample[0], single.diagnostic[0]));
    EXPECT_EQ(timeless(single.sample_text(0)), timeless(out.sample_text(i)));
    EXPECT_NE(std::string::npos,
              out.sample_text(i).find("0 seconds (Warm-up)"));
  }
  // If the chain id were ignored, the comparisons with the single chains would still hold; this
  // one would fail.
  EXPECT_NE(out.sample_text(0), out.sample_text(1));
  // The percentage is cut, not rounded: 100 / 6 = 16.67 prints as 16. Being the first message, it
  // also shows that nothing is logged before chain 7 starts.
  EXPECT_EQ("info: Chain [7] Iteration: 1 / 6 [ 16%]  (Sampling)",
            log.messages.front());
}

TEST_F(fixed_param_service, chain_that_cannot_start_is_78_and_none_runs) {
  velk_test::gaussian_model model(Eigen::Vector2d(0, 0),
                                  Eigen::Matrix2d::Identity(), 0, 1.0);
  contexts init = empty_inits(4);
  // Chain index 2 of 0 to 3 starts at (5, 0), outside the region where the model can be evaluated.
  init[2] = std::make_shared<velk::io::array_var_context>(
      std::vector<std::string>{"x"}, std::vector<double>{5.0, 0.0},
      std::vector<std::vector<std::size_t>>{{2}});
  message_log log;
  chain_outputs out(4);
  EXPECT_EQ(78, multi(model, 4, init, 1, 10, log, out));
  EXPECT_EQ("error: Initialization failed.", log.messages.back());
  // Initialisation stops at the first chain that fails, so there is one error line.
  EXPECT_EQ(1, std::count(log.messages.begin(), log.messages.end(),
                          "error: Initialization failed."));
  // Chains 0 and 1 were ready before the failure and have their headers, but no rows: drawing
  // starts only after every chain is initialised.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto lines = split_lines(out.sample_text(i));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("lp__,accept_stat__,x.1,x.2", lines[0]);
  }
  EXPECT_EQ("", out.sample_text(2));
  // Chain 3 has a usable start but is never reached.
  EXPECT_EQ("", out.sample_text(3));
}

TEST_F(fixed_param_service, failing_chain_is_70_and_the_others_complete) {
  // The count runs on across the chains. With five iterations each, calls 1 to 5 belong to chain
  // 0, and call 8 is the third iteration of chain 1, which leaves that chain two rows.
  struct stop_in_second_chain : velk::callbacks::interrupt {
    int calls = 0;
    void operator()() override {
      if (++calls == 8) throw std::runtime_error("stopped by the user");
    }
  } stop;
  velk_test::draw_model model;
  message_log log;
  chain_outputs out(3);
  // One failed chain decides the return code, although the other two complete.
  EXPECT_EQ(70,
            vs::fixed_param(model, 3, empty_inits(3), 4711, 1, 1.25, 5, 1, 3,
                            stop, log, out.init, out.sample, out.diagnostic));
  EXPECT_EQ(1, std::count(log.messages.begin(), log.messages.end(),
                          "error: stopped by the user"));
  EXPECT_EQ(5u, rows_of(out.sample_text(0)).size());
  EXPECT_EQ(2u, rows_of(out.sample_text(1)).size());
  EXPECT_EQ(std::string::npos, out.sample_text(1).find("Elapsed Time"));
  // Chain 2 runs after the failure in chain 1, so the exception must be caught within the chain
  // that raised it.
  EXPECT_EQ(5u, rows_of(out.sample_text(2)).size());
  EXPECT_NE(std::string::npos, out.sample_text(2).find("Elapsed Time"));
}

}  // namespace
