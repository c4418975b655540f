#ifndef VELK_TESTS_SUPPORT_ADDRESS_SPACE_CAP_HPP
#define VELK_TESTS_SUPPORT_ADDRESS_SPACE_CAP_HPP

// Tests of what happens when memory runs out, made deterministic by a cap
// on the address space of a child process (RLIMIT_AS, as ulimit -v sets
// it): a request beyond the cap fails however much memory the machine has
// and whatever its overcommit policy, and fails at once, before any of it
// is touched.

#include <velk/math/err/allocation_error.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

// The sanitizers that reserve a shadow of the whole address space cannot
// start under a cap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELK_TEST_NO_ADDRESS_SPACE_CAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) \
    || __has_feature(memory_sanitizer)
#define VELK_TEST_NO_ADDRESS_SPACE_CAP 1
#endif
#endif

namespace velk_test {

#ifdef VELK_TEST_NO_ADDRESS_SPACE_CAP
inline constexpr bool address_space_cap_works = false;
#else
inline constexpr bool address_space_cap_works = true;
#endif

// Enough for a test program or the korvex binary to run its ordinary work.
inline constexpr std::size_t test_address_space = std::size_t{256} << 20;

// The child's part of expect_allocation_error: exits 0 when f() raises
// allocation_error with exactly `message`.
template <typename F>
[[noreturn]] void run_capped(F& f, const std::string& message) {
  struct rlimit cap;
  cap.rlim_cur = test_address_space;
  cap.rlim_max = test_address_space;
  if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(4);
  try {
    f();
  } catch (const velk::math::allocation_error& e) {
    if (message == e.what()) std::_Exit(0);
    std::fprintf(stderr, "raised: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "other exception: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(2);
  }
  std::_Exit(1);
}

// In a child process whose address space is capped at test_address_space,
// f() must raise velk::math::allocation_error with exactly `message`. The
// child is a fresh run of the test program (the thread-safe death-test
// style), so the parent's memory and threads play no part.
template <typename F>
void expect_allocation_error(F f, const std::string& message) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_capped(f, message), ::testing::ExitedWithCode(0), "")
      << "expected: " << message;
}

}  // namespace velk_test

#endif
