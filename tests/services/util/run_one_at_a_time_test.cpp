// The loop that chains and paths run in: its tasks never overlap, run in
// index order on the calling thread whatever arena the caller is in, stop
// at the first exception, and are not cancelled by work outside the loop.

#include <velk/services/util/run_one_at_a_time.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using velk::services::util::run_one_at_a_time;

// What the tasks of one call saw: the indices in the order they ran, the
// thread of each, and the most tasks in flight at once.
struct task_log {
  std::vector<std::size_t> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> in_flight{0};
  std::atomic<int> most_in_flight{0};
  std::mutex mutex;  // so that overlapping tasks fail the test, not crash it

  // A task long enough that a scheduler with idle workers would start
  // another beside it.
  void run(std::size_t i) {
    const int now = ++in_flight;
    int most = most_in_flight.load();
    while (now > most && !most_in_flight.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    }
    --in_flight;
  }

  void expect_one_at_a_time_on(std::thread::id caller, std::size_t count) {
    EXPECT_EQ(most_in_flight.load(), 1);
    std::vector<std::size_t> ascending(count);
    for (std::size_t i = 0; i < count; ++i) ascending[i] = i;
    EXPECT_EQ(order, ascending);
    EXPECT_EQ(threads, std::vector<std::thread::id>(count, caller));
  }
};

TEST(RunOneAtATime, TasksNeverOverlapAndRunInOrderOnTheCallingThread) {
  struct caller {
    const char* name;
    std::function<void(const std::function<void()>&)> call;
  };
  tbb::task_arena eight(8);
  const caller callers[] = {
      {"the process's default arena, every core allowed",
       [](const std::function<void()>& f) { f(); }},
      {"an arena of eight threads",
       [&](const std::function<void()>& f) { eight.execute(f); }},
  };
  for (const caller& c : callers) {
    SCOPED_TRACE(c.name);
    const std::size_t count = 32;
    task_log log;
    std::thread::id caller_thread;
    c.call([&] {
      caller_thread = std::this_thread::get_id();
      run_one_at_a_time(count, [&](std::size_t i) { log.run(i); });
    });
    log.expect_one_at_a_time_on(caller_thread, count);
  }
}

// Eight worker tasks of a pool each run a loop of their own: every loop
// keeps its tasks on the thread that called it, one at a time, in order.
TEST(RunOneAtATime, LoopsCalledFromPoolWorkersEachStayOnTheirThread) {
  const std::size_t callers = 8, count = 6;
  std::vector<task_log> logs(callers);
  std::vector<std::thread::id> caller_threads(callers);
  tbb::task_arena eight(8);
  eight.execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, callers, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t c = range.begin(); c != range.end(); ++c) {
            caller_threads[c] = std::this_thread::get_id();
            run_one_at_a_time(count, [&](std::size_t i) { logs[c].run(i); });
          }
        },
        tbb::simple_partitioner());
  });
  for (std::size_t c = 0; c < callers; ++c) {
    SCOPED_TRACE("caller " + std::to_string(c));
    logs[c].expect_one_at_a_time_on(caller_threads[c], count);
  }
}

TEST(RunOneAtATime, NoTaskForACountOfZero) {
  int calls = 0;
  run_one_at_a_time(0, [&](std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// The first exception ends the loop: the tasks after it never start, and
// the exception reaches the caller with its type and message.
TEST(RunOneAtATime, FirstExceptionStopsTheLoopAndReachesTheCaller) {
  struct row {
    std::size_t count, throwing;
  };
  for (const row& r : {row{1, 0}, row{5, 0}, row{10, 3}, row{10, 9}}) {
    SCOPED_TRACE("task " + std::to_string(r.throwing) + " of "
                 + std::to_string(r.count) + " throws");
    std::vector<std::size_t> ran;
    std::string message;
    try {
      run_one_at_a_time(r.count, [&](std::size_t i) {
        ran.push_back(i);
        if (i == r.throwing)
          throw std::domain_error("task " + std::to_string(i) + " failed");
      });
    } catch (const std::domain_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "task " + std::to_string(r.throwing) + " failed");
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i <= r.throwing; ++i) expected.push_back(i);
    EXPECT_EQ(ran, expected);
  }
}

// A caller's own parallel loop that is cancelled (a sibling task failed)
// does not cut the loop short: its tasks all run.
TEST(RunOneAtATime, CancellingTheCallersLoopLeavesTheTasksToRun) {
  std::vector<std::size_t> ran;
  tbb::task_group_context outer;
  tbb::parallel_for(
      tbb::blocked_range<int>(0, 1), [&](const tbb::blocked_range<int>&) {
        outer.cancel_group_execution();
        run_one_at_a_time(4, [&](std::size_t i) { ran.push_back(i); });
      },
      outer);
  EXPECT_TRUE(outer.is_group_execution_cancelled());
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
}

}  // namespace
