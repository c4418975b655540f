#ifndef VELK_MATH_REV_CORE_INIT_THREADPOOL_TBB_HPP
#define VELK_MATH_REV_CORE_INIT_THREADPOOL_TBB_HPP

#include <oneapi/tbb/task_arena.h>

namespace velk {
namespace math {

// Fixes the task scheduler's parallelism for the whole process: a global
// limit of num_threads threads and a task arena of as many threads, one
// slot of which is reserved for the calling thread, initialised at once.
// Both are made by the first call and live until the process ends; later
// calls change nothing and return the same arena. With one thread every
// parallel loop runs its tasks one after another on the thread that starts
// it, which holds the process's tape.
//
// A first call with num_threads below 1 raises std::invalid_argument and
// sets nothing, so that a later call can still fix the limit.
tbb::task_arena& init_threadpool_tbb(int num_threads);

}  // namespace math
}  // namespace velk

#endif
