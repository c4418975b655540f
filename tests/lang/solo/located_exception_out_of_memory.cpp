// Running out of memory while a located error is built raises
// std::bad_alloc instead of ending the process. The global allocation
// functions are replaced by ones that can be told to fail, hence a program
// of its own.
#include <velk/lang/located_exception.hpp>
#include <velk/lang/rethrow_located.hpp>

#include <support/replaced_new.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace {
// While set, every allocation through operator new fails.
bool fail_allocations = false;
// Allocations made so far, and the number of the one to fail (0: none).
long allocations = 0;
long fail_at = 0;
}  // namespace

void* velk_test::allocate(std::size_t n) {
  ++allocations;
  if (fail_allocations || allocations == fail_at) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

namespace {

using velk::lang::located_exception;

static_assert(!std::is_nothrow_constructible<located_exception<std::bad_cast>,
                                             const std::string&, const std::string&>::value,
              "building the text allocates, so it may throw");

// Long enough that none of the strings fits in the string's own buffer.
const std::string text =
    "Exception: a message longer than any short-string buffer"
    " (in 'korvex.velk', line 55, column 6 to column 53)";

TEST(located_exception, out_of_memory_while_building_the_text_raises_bad_alloc) {
  for (const char* origin : {"bad_alloc", "bad_cast", "unknown original type"}) {
    const std::string o(origin);
    fail_allocations = true;
    bool caught = false;
    try {
      located_exception<std::bad_cast> e(text, o);
    } catch (const std::bad_alloc&) {
      caught = true;
    }
    fail_allocations = false;
    EXPECT_TRUE(caught) << origin;
  }
  // With memory the same construction succeeds.
  located_exception<std::bad_cast> e(text, "bad_cast");
  EXPECT_EQ(text + " [origin: bad_cast]", e.what());
}

// Whichever allocation of the relabelling fails, the last being the located
// exception's text, the caller gets std::bad_alloc; with none failing it
// gets the located exception.
TEST(located_exception, out_of_memory_at_any_step_of_rethrow_located_raises_bad_alloc) {
  const std::bad_cast original;
  const std::string location = " (found before start of program)";
  allocations = 0;
  try {
    velk::lang::rethrow_located(original, location);
  } catch (const located_exception<std::bad_cast>&) {
  }
  const long needed = allocations;
  ASSERT_GT(needed, 0);
  for (long k = 1; k <= needed; ++k) {
    allocations = 0;
    fail_at = k;
    bool out_of_memory = false;
    try {
      velk::lang::rethrow_located(original, location);
    } catch (const located_exception<std::bad_cast>&) {
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    fail_at = 0;
    EXPECT_TRUE(out_of_memory) << "allocation " << k << " of " << needed;
  }
}

}  // namespace
