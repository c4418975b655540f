#ifndef VELK_MATH_REV_CORE_AD_TAPE_OBSERVER_HPP
#define VELK_MATH_REV_CORE_AD_TAPE_OBSERVER_HPP

#include <velk/math/rev/core/autodiff_stack.hpp>

#include <oneapi/tbb/task_scheduler_observer.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velk {
namespace math {

// Gives every thread that enters the task scheduler, and the thread that
// builds the observer, a handle on the process-wide tape. The first handle
// of the process creates the tape and owns it.
//
// The owning handle is kept until the observer is destroyed, even when its
// thread leaves the scheduler: the scheduler reports the starting thread
// leaving an arena while that thread still records on the tape, so the tape
// lives exactly as long as the observer that created it. Other threads'
// handles are dropped when they leave.
//
// Owns the handles in its map.
class ad_tape_observer : public tbb::task_scheduler_observer {
 public:
  ad_tape_observer();
  ~ad_tape_observer() override;
  ad_tape_observer(const ad_tape_observer&) = delete;
  ad_tape_observer& operator=(const ad_tape_observer&) = delete;

  void on_scheduler_entry(bool worker) override;
  void on_scheduler_exit(bool worker) override;

  // Number of threads holding a handle from this observer.
  std::size_t registered_threads();

 private:
  std::unordered_map<std::thread::id, std::unique_ptr<AutodiffStackSingleton>> thread_tapes;
  std::mutex thread_tapes_mutex;
};

}  // namespace math
}  // namespace velk

#endif
