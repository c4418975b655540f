#ifndef VELK_MATH_REV_CORE_RECOVER_MEMORY_HPP
#define VELK_MATH_REV_CORE_RECOVER_MEMORY_HPP

namespace velk {
namespace math {

// Resets the whole tape: empties the node stacks, deletes the registered heap
// objects and rewinds the arena, keeping every block for reuse.
// std::logic_error while a nested scope is open.
void recover_memory();

}  // namespace math
}  // namespace velk

#endif
