#include <velk/math/rev/core/stack_alloc.hpp>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace velk {
namespace math {

stack_alloc::stack_alloc() : current_block(0), block_end(nullptr), next_free(nullptr) {
  blocks.reserve(16);
  block_sizes.reserve(16);
  char* first = static_cast<char*>(std::malloc(first_block_size));
  if (first == nullptr) throw std::bad_alloc();
  blocks.push_back(first);
  block_sizes.push_back(first_block_size);
  next_free = first;
  block_end = first + first_block_size;
}

stack_alloc::~stack_alloc() {
  for (char* b : blocks) std::free(b);
}

void* stack_alloc::alloc_slow(std::size_t len) {
  if (len > max_len) throw std::bad_alloc();
  const std::size_t padded = (len + 7) & ~static_cast<std::size_t>(7);
  // Skip the rest of this block and every later one too small for len.
  std::size_t b = current_block + 1;
  while (b < blocks.size() && block_sizes[b] < len) ++b;
  if (b == blocks.size()) {
    // Room in both lists first, so that a failure leaves the arena as it was
    // and no block can be lost between malloc and the append.
    blocks.reserve(blocks.size() + 1);
    block_sizes.reserve(block_sizes.size() + 1);
    const std::size_t size = std::max(2 * block_sizes.back(), len);
    char* fresh = static_cast<char*>(std::malloc(size));
    if (fresh == nullptr) throw std::bad_alloc();
    blocks.push_back(fresh);
    block_sizes.push_back(size);
  }
  current_block = b;
  char* start = blocks[b];
  block_end = start + block_sizes[b];
  // A block made for a request whose length is not a multiple of 8 is
  // shorter than the padded length; the block is then full.
  next_free = start + std::min(padded, block_sizes[b]);
  return start;
}

void stack_alloc::rewind_all() {
  current_block = 0;
  next_free = blocks[0];
  block_end = blocks[0] + block_sizes[0];
}

void stack_alloc::push_mark() {
  // All three lists grow or none does.
  mark_blocks.reserve(mark_blocks.size() + 1);
  mark_next_free.reserve(mark_next_free.size() + 1);
  mark_block_ends.reserve(mark_block_ends.size() + 1);
  mark_blocks.push_back(current_block);
  mark_next_free.push_back(next_free);
  mark_block_ends.push_back(block_end);
}

void stack_alloc::pop_mark() {
  if (mark_blocks.empty())
    throw std::logic_error(
        "stack_alloc::pop_mark() has no mark to restore: every pop_mark() "
        "must follow its own push_mark()");
  current_block = mark_blocks.back();
  next_free = mark_next_free.back();
  block_end = mark_block_ends.back();
  mark_blocks.pop_back();
  mark_next_free.pop_back();
  mark_block_ends.pop_back();
}

}  // namespace math
}  // namespace velk
