#include <velk/math/err/allocation_error.hpp>

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// Caught as exhausted memory, read as the sentence; a copy keeps the text.
TEST(allocation_error, is_a_bad_alloc_with_its_own_sentence) {
  try {
    throw velk::math::allocation_error("Not enough memory for 3 things.");
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ("Not enough memory for 3 things.", e.what());
    const velk::math::allocation_error copy
        = dynamic_cast<const velk::math::allocation_error&>(e);
    EXPECT_STREQ("Not enough memory for 3 things.", copy.what());
    return;
  }
  FAIL() << "not caught as std::bad_alloc";
}

}  // namespace
