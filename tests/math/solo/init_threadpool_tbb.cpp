// The process-wide scheduler limit: fixed by the first valid call, kept by
// every later one, and honoured by parallel loops, which then run all their
// tasks on the thread that starts them. A program of its own, since the
// limit lasts for the process.

#include <gtest/gtest.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <velk/math/rev/core/global_observer.hpp>
#include <velk/math/rev/core/init_threadpool_tbb.hpp>

namespace {

TEST(init_threadpool_tbb, first_valid_call_fixes_the_scheduler_for_good) {
  try {
    velk::math::init_threadpool_tbb(0);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(
        "init_threadpool_tbb: number of threads is 0, but must be at least 1",
        e.what());
  }

  tbb::task_arena& arena = velk::math::init_threadpool_tbb(1);
  EXPECT_EQ(1u, tbb::global_control::active_value(
                    tbb::global_control::max_allowed_parallelism));
  EXPECT_EQ(1, arena.max_concurrency());

  EXPECT_EQ(&arena, &velk::math::init_threadpool_tbb(4));
  EXPECT_EQ(&arena, &velk::math::init_threadpool_tbb(-3));
  EXPECT_EQ(1u, tbb::global_control::active_value(
                    tbb::global_control::max_allowed_parallelism));

  std::mutex mutex;
  std::set<std::thread::id> threads;
  int order = 0;
  bool ascending = true;
  tbb::parallel_for(
      tbb::blocked_range<int>(0, 64, 1),
      [&](const tbb::blocked_range<int>& range) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        if (range.begin() != order) ascending = false;
        order = range.end();
      },
      tbb::simple_partitioner());
  EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, threads);
  EXPECT_TRUE(ascending);
}

}  // namespace
