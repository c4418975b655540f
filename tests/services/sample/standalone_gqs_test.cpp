// Standalone generated quantities: the checks of both forms in their order
// with their exact messages, the rows of each form (joined by "," for one
// chain, ", " for several), the engine stream of each chain, and where a
// draw that cannot be unconstrained stops the run.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <memory>
#include <services/message_log.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/draw_model.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <support/gaussian_model.hpp>
#include <vector>
#include <velk/services/sample/standalone_gqs.hpp>
#include <velk/services/util/gq_writer.hpp>
#include <velk/services/util/make_chain_rng.hpp>

namespace {

using velk::services::standalone_generate;
using velk_test::chain_outputs;
using velk_test::message_log;
using velk_test::split_lines;

// Draws of (mu, tau), tau > 0 unless a test breaks it.
Eigen::MatrixXd fitted(int rows, int cols = 2) {
  Eigen::MatrixXd d(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) d(r, c) = 0.5 + r + 0.25 * c;
  return d;
}

velk_test::gaussian_model no_quantities() {
  return velk_test::gaussian_model::independent(Eigen::Vector2d(0, 0),
                                                Eigen::Vector2d(1, 1));
}

// The rows the generated quantities of draws give with the engine of
// stream `stream`, as one-column blocks (the multi-chain form).
std::string expected_block_rows(const velk::model::model_base& model,
                                const Eigen::MatrixXd& draws, unsigned int seed,
                                unsigned int stream) {
  velk_test::message_log log;
  chain_outputs out(1);
  velk::services::util::gq_writer writer(out.sample[0], log, 2);
  boost::random::mixmax rng =
      velk::services::util::make_chain_rng(seed, stream);
  for (Eigen::Index r = 0; r < draws.rows(); ++r) {
    Eigen::VectorXd u(2);
    u << draws(r, 0), std::log(draws(r, 1));
    writer.write_gq_values(model, rng, u);
  }
  return out.sample_text(0);
}

class standalone_gqs : public ::testing::Test {
 protected:
  void SetUp() override { velk_test::one_thread(); }
  velk::callbacks::interrupt interrupt;
};

TEST_F(standalone_gqs, single_chain_checks_in_order) {
  velk_test::draw_model with_gq;
  velk_test::gaussian_model without_gq = no_quantities();
  struct check_case {
    const char* name;
    velk::model::model_base* model;
    Eigen::MatrixXd draws;
    int code;
    std::string message;
  };
  const check_case cases[] = {
      {"no rows", &with_gq, fitted(0), 65,
       "error: Empty set of draws from fitted model."},
      {"no columns", &with_gq, Eigen::MatrixXd(3, 0), 65,
       "error: Empty set of draws from fitted model."},
      {"no rows before no quantities", &without_gq, fitted(0), 65,
       "error: Empty set of draws from fitted model."},
      {"no quantities", &without_gq, fitted(3), 78,
       "error: Model doesn't generate any quantities of interest."},
      {"one column too many", &with_gq, fitted(3, 3), 65,
       "error: Wrong number of parameter values in draws from fitted model.  "
       "Expecting 2 columns, found 3 columns."},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    message_log log;
    chain_outputs out(1);
    EXPECT_EQ(c.code, standalone_generate(*c.model, c.draws, 99, interrupt, log,
                                          out.sample[0]));
    EXPECT_EQ(std::vector<std::string>{c.message}, log.messages);
    EXPECT_EQ("", out.sample_text(0));
  }
}

// The header names the generated quantities alone; each row holds as many
// values, drawn from stream 1, joined by ",".
TEST_F(standalone_gqs, single_chain_rows_come_from_stream_one) {
  velk_test::draw_model model;
  const Eigen::MatrixXd draws = fitted(4);
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(
      0, standalone_generate(model, draws, 99, interrupt, log, out.sample[0]));
  const auto lines = split_lines(out.sample_text(0));
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("y.1,y.2", lines[0]);
  std::string blocks = expected_block_rows(model, draws, 99, 1);
  for (std::size_t k = 0; (k = blocks.find(", ", k)) != std::string::npos;)
    blocks.replace(k, 2, ",");
  EXPECT_EQ(blocks, out.sample_text(0).substr(lines[0].size() + 1));
  EXPECT_TRUE(log.messages.empty());
}

// The third draw has tau < 0: two rows stay, the model's text and the
// reason are logged at error level.
TEST_F(standalone_gqs, single_chain_unusable_draw_is_65_after_earlier_rows) {
  velk_test::draw_model model;
  model.unconstrain_text = "unconstraining a draw\n";
  Eigen::MatrixXd draws = fitted(4);
  draws(2, 1) = -1;
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(
      65, standalone_generate(model, draws, 99, interrupt, log, out.sample[0]));
  EXPECT_EQ(3u, split_lines(out.sample_text(0)).size());
  ASSERT_GE(log.messages.size(), 2u);
  EXPECT_EQ(0u, log.messages[log.messages.size() - 2].find(
                    "error: unconstraining a draw"));
  EXPECT_EQ(
      "error: lb_free: Lower bounded variable is -1, but must be "
      "greater than or equal to 0",
      log.messages.back());
}

TEST_F(standalone_gqs, failure_outside_the_unconstraining_is_70) {
  struct stop_at_second : velk::callbacks::interrupt {
    int calls = 0;
    void operator()() override {
      if (++calls == 2) throw std::runtime_error("stopped by the user");
    }
  } stop;
  velk_test::draw_model model;
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(
      70, standalone_generate(model, fitted(4), 99, stop, log, out.sample[0]));
  EXPECT_EQ(std::vector<std::string>{"error: stopped by the user"},
            log.messages);
  EXPECT_EQ(2u, split_lines(out.sample_text(0)).size());

  velk_test::draw_model failing;
  failing.other_failure = true;
  message_log failing_log;
  chain_outputs failing_out(1);
  EXPECT_EQ(70, standalone_generate(failing, fitted(2), 99, interrupt,
                                    failing_log, failing_out.sample[0]));
  EXPECT_EQ("error: draw_model: disk on fire", failing_log.messages.back());
}

// The model's generated quantities are checked before any matrix; then each
// chain's matrix in turn, its header written once it passes.
TEST_F(standalone_gqs, several_chains_check_in_order) {
  velk_test::draw_model with_gq;
  velk_test::gaussian_model without_gq = no_quantities();
  struct check_case {
    const char* name;
    velk::model::model_base* model;
    std::vector<Eigen::MatrixXd> draws;
    int code;
    std::string message;
    std::vector<std::string> headers;  // what each chain's file holds
  };
  const check_case cases[] = {
      {"no quantities, before the draws",
       &without_gq,
       {fitted(0), fitted(0), fitted(0)},
       78,
       "error: Model doesn't generate any quantities of interest.",
       {"", "", ""}},
      {"second matrix empty",
       &with_gq,
       {fitted(2), fitted(0), fitted(2)},
       65,
       "error: Empty set of draws from fitted model.",
       {"y.1,y.2\n", "", ""}},
      {"second matrix one column too many",
       &with_gq,
       {fitted(2), fitted(2, 3), fitted(2)},
       65,
       "error: Wrong number of parameter values in draws from fitted model.  "
       "Expecting 2 columns, found 3 columns in draws from chain 1.",
       {"y.1,y.2\n", "", ""}},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    message_log log;
    chain_outputs out(3);
    EXPECT_EQ(c.code, standalone_generate(*c.model, 3, c.draws, 99, interrupt,
                                          log, out.sample));
    EXPECT_EQ(std::vector<std::string>{c.message}, log.messages);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(c.headers[i], out.sample_text(i)) << "chain " << i;
  }
}

// Chain i draws from stream i + 1; rows are blocks joined by ", ".
TEST_F(standalone_gqs, several_chains_draw_from_streams_one_up) {
  velk_test::draw_model model;
  const std::vector<Eigen::MatrixXd> draws = {fitted(3), fitted(2)};
  message_log log;
  chain_outputs out(2);
  EXPECT_EQ(
      0, standalone_generate(model, 2, draws, 99, interrupt, log, out.sample));
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ("y.1,y.2\n" + expected_block_rows(model, draws[i], 99,
                                                static_cast<unsigned>(i + 1)),
              out.sample_text(i))
        << "chain " << i;
  EXPECT_NE(std::string::npos, out.sample_text(0).find(", "));
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(standalone_gqs, one_of_several_chains_is_the_single_chain_form) {
  velk_test::draw_model model;
  message_log one_log, single_log;
  chain_outputs one(1), single(1);
  EXPECT_EQ(0, standalone_generate(model, 1, {fitted(3)}, 99, interrupt,
                                   one_log, one.sample));
  EXPECT_EQ(0, standalone_generate(model, fitted(3), 99, interrupt, single_log,
                                   single.sample[0]));
  EXPECT_EQ(single.sample_text(0), one.sample_text(0));

  message_log none_log;
  chain_outputs none(0);
  EXPECT_EQ(0, standalone_generate(model, 0, {}, 99, interrupt, none_log,
                                   none.sample));
  EXPECT_TRUE(none_log.messages.empty());
}

// A draw of the second chain cannot be unconstrained: the first chain is
// complete, the second keeps its earlier rows, the third writes its header
// and no row.
TEST_F(standalone_gqs, unusable_draw_stops_the_chains_not_yet_done) {
  velk_test::draw_model model;
  std::vector<Eigen::MatrixXd> draws = {fitted(3), fitted(3), fitted(3)};
  draws[1](1, 1) = 0;
  message_log log;
  chain_outputs out(3);
  EXPECT_EQ(
      65, standalone_generate(model, 3, draws, 99, interrupt, log, out.sample));
  EXPECT_EQ(4u, split_lines(out.sample_text(0)).size());
  EXPECT_EQ(2u, split_lines(out.sample_text(1)).size());
  EXPECT_EQ("y.1,y.2\n", out.sample_text(2));
  EXPECT_EQ(std::vector<std::string>{"error: lb_free: Lower bounded variable "
                                     "is 0, but must be greater than or "
                                     "equal to 0"},
            log.messages);
}

// Only a rejected value is an unusable draw in the multi-chain form; any
// other exception ends the run with 70.
TEST_F(standalone_gqs, several_chains_other_failures_are_70) {
  velk_test::draw_model model;
  model.other_failure = true;
  message_log log;
  chain_outputs out(2);
  EXPECT_EQ(70, standalone_generate(model, 2, {fitted(2), fitted(2)}, 99,
                                    interrupt, log, out.sample));
  EXPECT_EQ("error: draw_model: disk on fire", log.messages.back());
}

TEST_F(standalone_gqs, malformed_calls_are_refused) {
  velk_test::draw_model model;
  message_log log;
  chain_outputs out(2);
  EXPECT_THROW(
      standalone_generate(model, -1, {}, 99, interrupt, log, out.sample),
      std::invalid_argument);
  try {
    standalone_generate(model, 2, {fitted(2)}, 99, interrupt, log, out.sample);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("1 draw matrices given for 2 chains", e.what());
  }
}

}  // namespace
