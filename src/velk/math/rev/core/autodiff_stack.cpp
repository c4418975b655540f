#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/chainable_alloc.hpp>

#include <mutex>

namespace velk {
namespace math {

AutodiffStackSingleton::AutodiffStackStorage* AutodiffStackSingleton::instance_ = nullptr;
bool AutodiffStackSingleton::is_initialized = false;

namespace {
// Handles are made and destroyed by several observers, each with its own
// lock; this one serialises the creation and destruction of the tape.
std::mutex& tape_lifetime_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

AutodiffStackSingleton::AutodiffStackStorage::AutodiffStackStorage() {
  chain_stack.reserve(1024);
  passive_stack.reserve(1024);
}

AutodiffStackSingleton::AutodiffStackStorage::~AutodiffStackStorage() {
  for (chainable_alloc* p : heap_object_stack) delete p;
}

bool AutodiffStackSingleton::init() {
  std::lock_guard<std::mutex> lock(tape_lifetime_mutex());
  if (!is_initialized) {
    instance_ = new AutodiffStackStorage();
    is_initialized = true;
    return true;
  }
  if (instance_ == nullptr) {
    instance_ = new AutodiffStackStorage();
    return true;
  }
  return false;
}

AutodiffStackSingleton::~AutodiffStackSingleton() {
  if (owns_tape) {
    std::lock_guard<std::mutex> lock(tape_lifetime_mutex());
    delete instance_;
    instance_ = nullptr;
  }
}

}  // namespace math
}  // namespace velk
