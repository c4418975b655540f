#ifndef VELK_TESTS_MATH_REV_TAPE_HELPERS_HPP
#define VELK_TESTS_MATH_REV_TAPE_HELPERS_HPP

#include <velk/math/rev.hpp>

#include <gtest/gtest.h>

#include <cstddef>

namespace velk_test {

// Sizes of the tape's three stacks and the arena position, to compare a
// tape before and after an operation.
struct tape_state {
  std::size_t chain;
  std::size_t passive;
  std::size_t heap;
  std::size_t block;
  const char* next_free;

  static tape_state now() {
    auto& t = velk::math::tape();
    return {t.chain_stack.size(), t.passive_stack.size(), t.heap_object_stack.size(),
            t.arena.current_block, t.arena.next_free};
  }
  bool operator==(const tape_state& o) const {
    return chain == o.chain && passive == o.passive && heap == o.heap && block == o.block &&
           next_free == o.next_free;
  }
};

// Every test starts and ends on an empty tape.
class tape_test : public ::testing::Test {
 protected:
  void SetUp() override { velk::math::recover_memory(); }
  void TearDown() override {
    while (!velk::math::empty_nested()) velk::math::recover_memory_nested();
    velk::math::recover_memory();
  }
};

}  // namespace velk_test

#endif
