/*
 * Checks a bump allocator that serves memory from a list of growing blocks, comparing its public
 * fields with the pointers it returns. A request advances next_free inside the current block; if
 * it does not fit, the allocator walks on to a later block that is large enough, or appends one.
 * Rewinding returns to the first block and keeps the list, while a mark saves a position for a
 * later pop to restore. The request sizes are worked out from the 65536-byte first block and the
 * rounding to 8, so changing either means recomputing them.
 */
#include <velk/math/rev/core/stack_alloc.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

using velk::math::stack_alloc;

bool aligned8(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 8 == 0; }

TEST(stack_alloc, starts_with_one_block_of_64k) {
  stack_alloc a;
  ASSERT_EQ(a.blocks.size(), 1u);
  EXPECT_EQ(a.block_sizes, std::vector<std::size_t>{65536});
  EXPECT_EQ(a.current_block, 0u);
  EXPECT_EQ(a.next_free, a.blocks[0]);
  EXPECT_EQ(a.block_end, a.blocks[0] + 65536);
  EXPECT_TRUE(a.mark_blocks.empty());
  EXPECT_TRUE(a.mark_next_free.empty());
  EXPECT_TRUE(a.mark_block_ends.empty());
}

TEST(stack_alloc, pads_requests_to_multiples_of_8) {
  stack_alloc a;
  char* p1 = static_cast<char*>(a.alloc(1));
  char* p2 = static_cast<char*>(a.alloc(13));
  char* p3 = static_cast<char*>(a.alloc(8));
  EXPECT_EQ(p1, a.blocks[0]);
  // Lengths 1, 13 and 8 take 8, 16 and 8 bytes, so the pointers lie at offsets 0, 8 and 24 and
  // next_free ends at 32.
  EXPECT_EQ(p2, p1 + 8);
  EXPECT_EQ(p3, p2 + 16);
  EXPECT_EQ(a.next_free, p3 + 8);
}

TEST(stack_alloc, request_ending_exactly_at_block_end_moves_to_next_block) {
  stack_alloc a;
  a.alloc(65536 - 64);
  char* p = static_cast<char*>(a.alloc(64));  // would end exactly at block_end
  ASSERT_EQ(a.blocks.size(), 2u);
  EXPECT_EQ(a.current_block, 1u);
  EXPECT_EQ(p, a.blocks[1]);
  // An added block is twice as long as the last one when that covers the request: 2 * 65536 =
  // 131072.
  EXPECT_EQ(a.block_sizes[1], 131072u);
  EXPECT_EQ(a.next_free, a.blocks[1] + 64);
}

TEST(stack_alloc, request_one_byte_short_of_block_end_fits) {
  stack_alloc a;
  a.alloc(65536 - 72);
  // 65464 bytes are taken, so this request ends at 65528, 8 bytes before block_end, and stays in
  // block 0.
  char* p = static_cast<char*>(a.alloc(64));
  EXPECT_EQ(a.blocks.size(), 1u);
  EXPECT_EQ(p, a.blocks[0] + 65536 - 72);
}

TEST(stack_alloc, large_request_gets_a_block_of_its_own_size) {
  stack_alloc a;
  const std::size_t big = 1000000;  // more than twice 65536
  char* p = static_cast<char*>(a.alloc(big));
  ASSERT_EQ(a.blocks.size(), 2u);
  // Doubling would give only 131072 bytes, so the request itself sets the block's length.
  EXPECT_EQ(a.block_sizes[1], big);
  EXPECT_EQ(p, a.blocks[1]);
}

TEST(stack_alloc, request_passes_every_later_block_that_is_too_small) {
  stack_alloc a;
  a.alloc(65536 - 8);
  a.alloc(100);         // block 1: 131072
  a.alloc(131072 - 8);  // block 2: 262144
  a.rewind_all();
  char* p = static_cast<char*>(a.alloc(65536 - 8));
  EXPECT_EQ(p, a.blocks[0]);
  // Blocks 1 and 2 are too small for 300000 bytes: a new block of that size.
  char* q = static_cast<char*>(a.alloc(300000));
  ASSERT_EQ(a.blocks.size(), 4u);
  // Twice the last block, 2 * 262144, already exceeds 300000, so the doubled size is used.
  EXPECT_EQ(a.block_sizes[3], 524288u);
  EXPECT_EQ(q, a.blocks[3]);
  EXPECT_EQ(a.current_block, 3u);
}

TEST(stack_alloc, rewind_reuses_blocks_in_list_order_passing_small_ones) {
  stack_alloc a;
  a.alloc(65536 - 8);
  a.alloc(131072 - 8);  // block 1
  a.alloc(200000);      // block 2: 262144
  ASSERT_EQ(a.blocks.size(), 3u);
  const std::vector<char*> blocks = a.blocks;
  a.rewind_all();
  EXPECT_EQ(a.alloc(16), blocks[0]);
  EXPECT_EQ(a.current_block, 0u);
  // 16 + 65504 = 65520 bytes are now used in block 0, which leaves too little for the next
  // request.
  a.alloc(65536 - 32);
  // Block 1 (131072) is smaller than 200000 and is passed over.
  EXPECT_EQ(a.alloc(200000), blocks[2]);
  EXPECT_EQ(a.current_block, 2u);
  EXPECT_EQ(a.blocks, blocks);  // no block was added
}

TEST(stack_alloc, every_pointer_is_aligned_after_odd_block_changes) {
  stack_alloc a;
  // The lengths mix small odd requests with ones that overflow the current block: 65531, 200001
  // and 131079 each force a move to a new block.
  std::vector<std::size_t> lens = {3, 65531, 5, 7, 200001, 1, 9, 131079, 2};
  for (std::size_t len : lens) {
    void* p = a.alloc(len);
    EXPECT_TRUE(aligned8(p)) << len;
    EXPECT_TRUE(aligned8(a.next_free)) << len;
  }
}

// A block made for a length that is not a multiple of 8 is exactly that
// long; the next request, however small, must not be placed past its end.
TEST(stack_alloc, block_of_odd_size_is_full_after_its_request) {
  stack_alloc a;
  const std::size_t odd = 1000001;
  char* p = static_cast<char*>(a.alloc(odd));
  ASSERT_EQ(a.block_sizes.back(), odd);
  // Rounding 1000001 up gives 1000008, 7 bytes past the block, so next_free must not simply
  // advance by the rounded length.
  EXPECT_LE(a.next_free, a.block_end);
  char* q = static_cast<char*>(a.alloc(1));
  // Blocks are separate allocations with no fixed address order, so q may lie on either side of
  // the odd block.
  EXPECT_TRUE(q < p || q >= p + odd);
  EXPECT_EQ(a.current_block, 2u);
}

TEST(stack_alloc, marks_restore_the_position) {
  stack_alloc a;
  a.alloc(100);
  a.push_mark();
  const std::size_t block = a.current_block;
  char* next = a.next_free;
  char* end = a.block_end;
  a.alloc(65536);  // moves to a new block
  ASSERT_NE(a.current_block, block);
  a.pop_mark();
  EXPECT_EQ(a.current_block, block);
  EXPECT_EQ(a.next_free, next);
  EXPECT_EQ(a.block_end, end);
  EXPECT_TRUE(a.mark_blocks.empty());
  EXPECT_EQ(a.alloc(8), next);
}

TEST(stack_alloc, pop_without_a_mark_raises_and_changes_nothing) {
  stack_alloc a;
  a.alloc(100);
  a.push_mark();
  // A balanced pair first, so the failing pop below meets mark lists that were used and emptied
  // again.
  a.pop_mark();
  char* next = a.next_free;
  try {
    a.pop_mark();
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "stack_alloc::pop_mark() has no mark to restore: every "
                 "pop_mark() must follow its own push_mark()");
  }
  EXPECT_EQ(a.current_block, 0u);
  EXPECT_EQ(a.next_free, next);
  EXPECT_TRUE(a.mark_blocks.empty());
  EXPECT_EQ(a.alloc(8), next);
}

TEST(stack_alloc, impossible_request_raises_bad_alloc_and_arena_stays_usable) {
  stack_alloc a;
  char* before = a.next_free;
  // Rounding this length up to a multiple of 8 wraps past SIZE_MAX to 0, which would look like a
  // tiny request that fits.
  EXPECT_THROW(a.alloc(SIZE_MAX - 3), std::bad_alloc);
  EXPECT_THROW(a.alloc(SIZE_MAX / 2), std::bad_alloc);
  // Here the element count fits in size_t, but the count times 8 bytes does not.
  EXPECT_THROW(a.alloc_array<double>(SIZE_MAX / 4), std::bad_alloc);
  // The two lists describe the same blocks, so a failed allocation must not leave one longer than
  // the other.
  EXPECT_EQ(a.blocks.size(), a.block_sizes.size());
  EXPECT_EQ(a.current_block, 0u);
  EXPECT_EQ(a.alloc(8), static_cast<void*>(before));
}

}  // namespace
