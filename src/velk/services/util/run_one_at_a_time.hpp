#ifndef VELK_SERVICES_UTIL_RUN_ONE_AT_A_TIME_HPP
#define VELK_SERVICES_UTIL_RUN_ONE_AT_A_TIME_HPP

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <cstddef>

namespace velk {
namespace services {
namespace util {

// Runs task(i) for i = 0 .. count - 1 as the tasks of one parallel loop,
// one index per task (grain 1, never split further), one task at a time,
// on the calling thread, in ascending order, whatever parallelism the
// scheduler allows and whichever arena the caller runs in. Every chain and
// every path records on the process's one automatic-differentiation tape,
// which takes one thread at a time, so their loops run here and their
// callers need no scheduler limit or arena of their own.
//
// The loop runs in an arena of one thread with a task-group context of its
// own: the first exception that leaves a task cancels the tasks not yet
// started and is raised again here once the loop has stopped, and work
// outside the loop is not cancelled with it.
//
// The guarantee holds for the tasks of one call; two threads that call at
// once each run their own tasks.
template <class Task>
void run_one_at_a_time(std::size_t count, const Task& task) {
  tbb::task_arena one_thread(1, 1);
  one_thread.execute([&] {
    tbb::task_group_context context(tbb::task_group_context::isolated);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t i = range.begin(); i != range.end(); ++i) task(i);
        },
        tbb::simple_partitioner(), context);
  });
}

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
