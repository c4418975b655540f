// The progress line, character for character.

#include <gtest/gtest.h>

#include <services/message_log.hpp>
#include <string>
#include <vector>
#include <velk/services/util/progress.hpp>

namespace {

struct progress_case {
  int iteration, finish;
  bool warmup;
  std::size_t chain_id, num_chains;
  const char* line;
};

TEST(progress, line_table) {
  const progress_case cases[] = {
      {1, 2000, true, 1, 1, "Iteration:    1 / 2000 [  0%]  (Warmup)"},
      {1000, 2000, true, 1, 1, "Iteration: 1000 / 2000 [ 50%]  (Warmup)"},
      {1001, 2000, false, 1, 1, "Iteration: 1001 / 2000 [ 50%]  (Sampling)"},
      {2000, 2000, false, 1, 1, "Iteration: 2000 / 2000 [100%]  (Sampling)"},
      // A power of ten has one digit more than its logarithm.
      {1, 1000, true, 1, 1, "Iteration:   1 / 1000 [  0%]  (Warmup)"},
      {1000, 1000, false, 1, 1, "Iteration: 1000 / 1000 [100%]  (Sampling)"},
      {1, 1, false, 1, 1, "Iteration: 1 / 1 [100%]  (Sampling)"},
      {2, 3, true, 1, 1, "Iteration: 2 / 3 [ 66%]  (Warmup)"},
      {151, 350, false, 1, 1, "Iteration: 151 / 350 [ 43%]  (Sampling)"},
      {1, 2000, true, 3, 4,
       "Chain [3] Iteration:    1 / 2000 [  0%]  (Warmup)"},
      {2000, 2000, false, 12, 2,
       "Chain [12] Iteration: 2000 / 2000 [100%]  (Sampling)"},
      // Several chains of which the first has id 1: the prefix is there
      // even then; a single chain with another id has none.
      {5, 10, true, 1, 2, "Chain [1] Iteration: 5 / 10 [ 50%]  (Warmup)"},
      {5, 10, true, 7, 1, "Iteration: 5 / 10 [ 50%]  (Warmup)"},
  };
  for (const progress_case& c : cases) {
    EXPECT_EQ(velk::services::util::progress_line(
                  c.iteration, c.finish, c.warmup, c.chain_id, c.num_chains),
              c.line);
    velk_test::message_log log;
    velk::services::util::log_progress(c.iteration, c.finish, c.warmup,
                                       c.chain_id, c.num_chains, log);
    EXPECT_EQ(log.messages,
              std::vector<std::string>{std::string("info: ") + c.line});
  }
}

}  // namespace
