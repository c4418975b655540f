#include <velk/math/rev/core/ad_tape_observer.hpp>

namespace velk {
namespace math {

ad_tape_observer::ad_tape_observer() {
  on_scheduler_entry(true);
  observe(true);
}

ad_tape_observer::~ad_tape_observer() {
  observe(false);
  std::lock_guard<std::mutex> lock(thread_tapes_mutex);
  thread_tapes.clear();
}

void ad_tape_observer::on_scheduler_entry(bool /*worker*/) {
  std::lock_guard<std::mutex> lock(thread_tapes_mutex);
  const std::thread::id id = std::this_thread::get_id();
  auto found = thread_tapes.find(id);
  if (found != thread_tapes.end() && found->second) return;
  // The entry exists, empty, while the handle is made; a failure to make
  // the tape leaves it empty and a later entry fills it.
  std::unique_ptr<AutodiffStackSingleton>& slot = thread_tapes[id];
  slot.reset(new AutodiffStackSingleton());
}

void ad_tape_observer::on_scheduler_exit(bool /*worker*/) {
  std::lock_guard<std::mutex> lock(thread_tapes_mutex);
  auto found = thread_tapes.find(std::this_thread::get_id());
  if (found == thread_tapes.end()) return;
  if (found->second && found->second->owns_tape) return;
  thread_tapes.erase(found);
}

std::size_t ad_tape_observer::registered_threads() {
  std::lock_guard<std::mutex> lock(thread_tapes_mutex);
  return thread_tapes.size();
}

}  // namespace math
}  // namespace velk
