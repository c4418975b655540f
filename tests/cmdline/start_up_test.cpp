#include <velk/cmdline/start_up.hpp>
#include <velk/math/rev.hpp>

#include <gtest/gtest.h>

// Nothing else in this program makes a tape: the driver's start-up must
// have made one for the main thread before main ran.
TEST(start_up, the_main_thread_has_a_tape_before_main) {
  EXPECT_GE(cmdvelk::tape_observer().registered_threads(), 1u);
  velk::math::var x = 3.0;
  velk::math::var y = x * x;
  velk::math::reverse_sweep(y);
  EXPECT_DOUBLE_EQ(6.0, x.adj());
  velk::math::recover_memory();
}
