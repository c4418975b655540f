// The iteration loop of one phase refuses, before its first iteration,
// settings that would run past the end of the chain or never keep a draw.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <services/message_log.hpp>
#include <services/util/chain_recorders.hpp>
#include <services/util/draw_model.hpp>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/mcmc/sample.hpp>
#include <velk/services/util/generate_transitions.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/mcmc_writer.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::services::util::generate_transitions;
using velk::services::util::mcmc_writer;
using velk_test::counting_sampler;
using velk_test::draw_model;
using velk_test::message_log;
using velk_test::row_recorder;
using velk_test::stopping_interrupt;

// The fields are filled by position, so this order is also the order in the case tables: {4, 6,
// 10, 1} asks for four iterations starting from six, in a chain that finishes at ten, with a
// thinning of one.
struct phase {
  int num_iterations, start, finish, thin;
};

// Runs one phase with a counting sampler; returns the transitions made.
int run(const phase& p, row_recorder& out, stopping_interrupt& interrupt) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(3, 1);
  counting_sampler sampler;
  velk::callbacks::writer none;
  message_log log;
  mcmc_writer writer(out, none, log);
  // Two zeros match the two unconstrained parameters of draw_model, and the counting sampler
  // passes the point on unchanged, so write_array sees a valid point on each iteration.
  velk::mcmc::sample s(Eigen::VectorXd::Zero(2), 0, 0);
  generate_transitions(sampler, p.num_iterations, p.start, p.finish, p.thin, 1,
                       true, false, writer, s, model, rng, interrupt, log, 1,
                       1);
  // When the settings are refused the exception leaves through here and no count is returned; the
  // caller then has to judge by out and interrupt, which is why it owns both.
  return sampler.transitions;
}

TEST(generate_transitions, refuses_settings_before_the_first_iteration) {
  struct bad_case {
    phase settings;
    const char* message;
  };
  // Each case breaks one rule. In the last, a 32-bit sum of 2147483647 and 2147483647 would wrap
  // to -2, pass as less than the finish and be accepted.
  const bad_case cases[] = {
      {{-1, 0, 10, 1},
       "generate_transitions: the number of iterations is -1, but must be "
       "greater than or equal to 0"},
      {{5, 0, 10, 0},
       "generate_transitions: thin is 0, but must be greater than or equal "
       "to 1"},
      {{5, 0, 10, -3},
       "generate_transitions: thin is -3, but must be greater than or equal "
       "to 1"},
      {{5, 6, 10, 1},
       "generate_transitions: start + the number of iterations is 11, but "
       "must be less than or equal to finish"},
      // Summed without wrapping around.
      {{2147483647, 2147483647, 2147483647, 1},
       "generate_transitions: start + the number of iterations is "
       "4294967294, but must be less than or equal to finish"},
  };
  for (const bad_case& c : cases) {
    row_recorder out;
    stopping_interrupt interrupt;
    try {
      (void)run(c.settings, out, interrupt);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // These two checks stand after the try block, so they also run when a case is wrongly
    // accepted. An untouched interrupt shows that no iteration began.
    EXPECT_EQ(interrupt.calls, 0) << c.message;
    EXPECT_TRUE(out.events.empty()) << c.message;
  }
}

// A phase may end exactly at the finish, or have no iterations at all.
TEST(generate_transitions, runs_up_to_the_finish) {
  row_recorder out;
  stopping_interrupt interrupt;
  // 6 + 4 equals the finish of 10, the largest sum allowed. With thin at 1 all four draws are
  // kept, hence four rows and four interrupt calls.
  EXPECT_EQ(run({4, 6, 10, 1}, out, interrupt), 4);
  EXPECT_EQ(out.rows.size(), 4u);
  EXPECT_EQ(interrupt.calls, 4);
  row_recorder none_out;
  stopping_interrupt none_interrupt;
  // 10 + 0 is still within the finish, so an empty phase is valid.
  EXPECT_EQ(run({0, 10, 10, 1}, none_out, none_interrupt), 0);
  EXPECT_TRUE(none_out.events.empty());
}

}  // namespace
