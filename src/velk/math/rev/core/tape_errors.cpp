/*
 * Builds the error texts for a missing tape and for an over-aligned node, and throws them, so
 * neither function returns to its caller.
 */
#include <velk/math/rev/core/stack_alloc.hpp>
#include <velk/math/rev/core/tape_errors.hpp>

#include <stdexcept>
#include <string>

namespace velk {
namespace math {

void throw_no_tape() {
  throw std::logic_error(
      "no automatic-differentiation tape exists: a var was made or a gradient "
      "taken before the tape observer registered this thread or after it was "
      "destroyed (include <velk/math/rev/core/global_observer.hpp> in one "
      "source file of the program)");
}

// Called from the aligned operator new of vari_base before arena memory is taken; a
// 32-byte-aligned node is reported as needing 32 against 8.
void throw_over_aligned_node(std::size_t size, std::size_t alignment) {
  throw std::logic_error("a tape node of " + std::to_string(size) +
                         " bytes needs alignment " + std::to_string(alignment) +
                         ", more than the " +
                         std::to_string(stack_alloc::alignment) +
                         " bytes the arena gives");
}

}  // namespace math
}  // namespace velk
