#ifndef VELK_MATH_REV_CORE_STACK_ALLOC_HPP
#define VELK_MATH_REV_CORE_STACK_ALLOC_HPP

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace velk {
namespace math {

// Bump allocator for tape nodes and the arrays they read. Memory comes in
// malloc'd blocks that are kept for reuse: nothing is freed piece by piece,
// the position is rewound in bulk (rewind_all, or pop_mark for a nested
// scope). A request that would end exactly at the end of a block does not
// fit there. Owns its blocks; frees each once, on destruction.
//
// The fields are public so that tests and diagnostics can read the layout;
// only the member functions change them.
class stack_alloc {
 public:
  std::vector<char*> blocks;             // start of each block, in order obtained
  std::vector<std::size_t> block_sizes;  // bytes of each block
  std::size_t current_block;             // index of the block being filled
  char* block_end;                       // one past the last byte of it
  char* next_free;                       // next free byte in it
  std::vector<std::size_t> mark_blocks;  // saved current_block per open scope
  std::vector<char*> mark_next_free;     // saved next_free per open scope
  std::vector<char*> mark_block_ends;    // saved block_end per open scope

  static constexpr std::size_t first_block_size = 65536;

  stack_alloc();
  ~stack_alloc();
  stack_alloc(const stack_alloc&) = delete;
  stack_alloc& operator=(const stack_alloc&) = delete;

  // len bytes aligned to 8, valid until a rewind passes them.
  inline void* alloc(std::size_t len) {
    // Invariant: next_free <= block_end, so the difference is the room left.
    const std::size_t padded = (len + 7) & ~static_cast<std::size_t>(7);
    if (len <= max_len && padded < static_cast<std::size_t>(block_end - next_free)) {
      char* result = next_free;
      next_free += padded;
      return result;
    }
    return alloc_slow(len);
  }

  // Uninitialised room for n objects of type T.
  template <typename T>
  inline T* alloc_array(std::size_t n) {
    static_assert(alignof(T) <= alignment,
                  "the arena aligns to 8 bytes: a type that needs more cannot live in it");
    if (n > max_len / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(alloc(n * sizeof(T)));
  }

  // Back to the start of the first block; every block is kept.
  void rewind_all();
  void push_mark();
  // Back to the last mark, which is removed. std::logic_error when there
  // is none.
  void pop_mark();

  // Every pointer alloc returns is aligned to this.
  static constexpr std::size_t alignment = 8;

 private:
  static constexpr std::size_t max_len = SIZE_MAX - 7;
  void* alloc_slow(std::size_t len);
};

}  // namespace math
}  // namespace velk

#endif
