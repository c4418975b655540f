#ifndef VELK_MATH_REV_CORE_AUTODIFF_STACK_HPP
#define VELK_MATH_REV_CORE_AUTODIFF_STACK_HPP

#include <velk/math/rev/core/stack_alloc.hpp>
#include <velk/math/rev/core/tape_errors.hpp>

#include <cstddef>
#include <vector>

namespace velk {
namespace math {

class vari_base;
class chainable_alloc;

// A thread's handle on the one process-wide tape. The first handle made in
// the process (or the first after the owner destroyed the tape) creates the
// tape and owns it; every other handle shares it. The tape has no lock: one
// thread at a time records, sweeps or resets.
class AutodiffStackSingleton {
 public:
  // The tape: recorded nodes (run by the reverse sweep), passive nodes
  // (never run), heap objects to delete at the next reset, the marks of the
  // open nested scopes and the arena holding the nodes.
  struct AutodiffStackStorage {
    std::vector<vari_base*> chain_stack;
    std::vector<vari_base*> passive_stack;
    std::vector<chainable_alloc*> heap_object_stack;
    stack_alloc arena;
    std::vector<std::size_t> nested_chain_marks;
    std::vector<std::size_t> nested_passive_marks;
    std::vector<std::size_t> nested_heap_object_marks;

    AutodiffStackStorage();
    ~AutodiffStackStorage();
    AutodiffStackStorage(const AutodiffStackStorage&) = delete;
    AutodiffStackStorage& operator=(const AutodiffStackStorage&) = delete;
  };

  AutodiffStackSingleton() : owns_tape(init()) {}
  // The owner destroys the tape and empties instance_.
  ~AutodiffStackSingleton();
  AutodiffStackSingleton(const AutodiffStackSingleton&) = delete;
  AutodiffStackSingleton& operator=(const AutodiffStackSingleton&) = delete;

  // Creates the tape when none exists (returns true: the new handle owns
  // it); otherwise returns false.
  static bool init();

  static AutodiffStackStorage* instance_;
  static bool is_initialized;

  const bool owns_tape;
};

// The process-wide tape; exists while an owning handle does. Raises
// std::logic_error when there is none (one predicted branch; the message is
// built out of line).
inline AutodiffStackSingleton::AutodiffStackStorage& tape() {
  AutodiffStackSingleton::AutodiffStackStorage* t = AutodiffStackSingleton::instance_;
  if (__builtin_expect(t == nullptr, 0)) throw_no_tape();
  return *t;
}

// The tape, unchecked, for recording a node. Recording starts at a var made
// from a number, whose constructor goes through tape(); an operation's node
// is made from operands already on the tape, so the check stays off the
// path every operation takes.
inline AutodiffStackSingleton::AutodiffStackStorage& recording_tape() {
  return *AutodiffStackSingleton::instance_;
}

}  // namespace math
}  // namespace velk

#endif
