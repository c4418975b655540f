#ifndef VELK_SERVICES_SAMPLE_CHAIN_LOOP_HPP
#define VELK_SERVICES_SAMPLE_CHAIN_LOOP_HPP

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <cstddef>

namespace velk {
namespace services {
namespace internal {

// Runs chain(i) for i = 0 .. num_chains - 1 as the tasks of one parallel
// loop, one chain per task (grain 1, never split further), in a task group
// of its own: the first exception that leaves a task cancels the tasks not
// yet started and is raised again here once the loop has stopped.
//
// All chains record on the process's one automatic-differentiation tape,
// which takes one thread at a time, so the loop runs in an arena of one
// thread, the calling one: the chains run one after another in ascending
// order whatever parallelism the scheduler allows.
template <class Chain>
void for_each_chain(std::size_t num_chains, const Chain& chain) {
  tbb::task_arena one_thread(1, 1);
  one_thread.execute([&] {
    tbb::task_group_context context(tbb::task_group_context::isolated);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, num_chains, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t i = range.begin(); i != range.end(); ++i) chain(i);
        },
        tbb::simple_partitioner(), context);
  });
}

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
