#ifndef VELK_MATH_REV_CORE_ARENA_ALLOCATOR_HPP
#define VELK_MATH_REV_CORE_ARENA_ALLOCATOR_HPP

#include <velk/math/rev/core/autodiff_stack.hpp>

#include <cstddef>

namespace velk {
namespace math {

// Standard allocator over the tape's arena. Deallocation does nothing: a
// growing container leaves its old storage in the arena until the next
// rewind. A container using it must not outlive the reset that passes its
// storage.
template <typename T>
struct arena_allocator {
  using value_type = T;

  arena_allocator() noexcept = default;
  template <typename U>
  arena_allocator(const arena_allocator<U>& /*other*/) noexcept {}  // NOLINT

  T* allocate(std::size_t n) { return tape().arena.alloc_array<T>(n); }
  void deallocate(T* /*p*/, std::size_t /*n*/) noexcept {}
};

template <typename T, typename U>
inline bool operator==(const arena_allocator<T>&, const arena_allocator<U>&) {
  return true;
}
template <typename T, typename U>
inline bool operator!=(const arena_allocator<T>&, const arena_allocator<U>&) {
  return false;
}

}  // namespace math
}  // namespace velk

#endif
