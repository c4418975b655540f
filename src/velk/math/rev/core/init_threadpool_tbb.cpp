#include <velk/math/rev/core/init_threadpool_tbb.hpp>

#include <oneapi/tbb/global_control.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace velk {
namespace math {

namespace {

// The limit must outlive every parallel loop of the run: a global_control
// lifts its limit when destroyed.
struct threadpool {
  explicit threadpool(int num_threads)
      : limit(tbb::global_control::max_allowed_parallelism,
              static_cast<std::size_t>(num_threads)),
        arena(num_threads, 1) {
    arena.initialize();
  }
  tbb::global_control limit;
  tbb::task_arena arena;
};

int checked_thread_count(int num_threads) {
  if (num_threads < 1)
    throw std::invalid_argument(
        "init_threadpool_tbb: number of threads is " +
        std::to_string(num_threads) + ", but must be at least 1");
  return num_threads;
}

}  // namespace

tbb::task_arena& init_threadpool_tbb(int num_threads) {
  // A function-local static: built once, by the first caller, even when
  // several threads call at once; a throwing first call leaves it unbuilt.
  static threadpool pool(checked_thread_count(num_threads));
  return pool.arena;
}

}  // namespace math
}  // namespace velk
