#ifndef VELK_MATH_REV_CORE_NESTED_HPP
#define VELK_MATH_REV_CORE_NESTED_HPP

#include <velk/math/rev/core/autodiff_stack.hpp>

namespace velk {
namespace math {

// True when no nested scope is open.
inline bool empty_nested() { return tape().nested_chain_marks.empty(); }

// Opens a nested scope: marks the three stacks and the arena.
void start_nested();

// Closes the innermost scope: cuts the stacks back to its marks, deletes the
// heap objects made inside it and rewinds the arena to where the scope
// began. std::logic_error when no scope is open.
void recover_memory_nested();

// Opens a nested scope for its lifetime; closes it on every path out.
class nested_rev_autodiff {
 public:
  nested_rev_autodiff() { start_nested(); }
  ~nested_rev_autodiff() { recover_memory_nested(); }
  nested_rev_autodiff(const nested_rev_autodiff&) = delete;
  nested_rev_autodiff& operator=(const nested_rev_autodiff&) = delete;
};

}  // namespace math
}  // namespace velk

#endif
