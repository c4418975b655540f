/*
 * Checks the arithmetic that picks a soft limit for open files and the call that applies it to the
 * process. A run needs its output files plus 16 for the program itself. The arithmetic takes both
 * limits as arguments, so its tests leave the process alone, while the last test changes the real
 * limit and puts it back.
 */
#include <velk/cmdline/open_file_limit.hpp>

#include <cmdline/file_test_support.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

namespace {

using velk_test::message_of;

TEST(open_files_soft_limit, raised_to_the_hard_limit_only_when_needed) {
  struct limit_case {
    unsigned long long outputs;
    rlim_t soft, hard;
    rlim_t expected;
  };
  // A finite hard limit is taken in full once the need exceeds the soft one: 1009 + 16 = 1025 is
  // over 1024, giving 4096. With an unlimited hard limit the need itself is used, 100 + 16 = 116.
  const std::vector<limit_case> cases = {
      {1, 1024, 4096, 1024},
      {1008, 1024, 4096, 1024},  // 1008 outputs and 16 fit exactly
      {1009, 1024, 4096, 4096},
      {100, 64, 200, 200},
      {100, 64, RLIM_INFINITY, 116},
      {100, RLIM_INFINITY, RLIM_INFINITY, RLIM_INFINITY},
      // Counted without overflow for every chain count.
      {4294967295ULL * 6, 64, 1ULL << 40, 1ULL << 40},
  };
  for (const limit_case& c : cases)
    EXPECT_EQ(c.expected, cmdvelk::internal::open_files_soft_limit(
                              c.outputs, c.soft, c.hard))
        << c.outputs << " outputs under " << c.soft << "/" << c.hard;
}

TEST(open_files_soft_limit, refused_when_the_hard_limit_is_too_low) {
  EXPECT_EQ(
      "This run needs 116 files open at once (100 output files and 16 for "
      "the program itself), but the process may open at most 64 (its hard "
      "limit of open files).\n",
      message_of(
          [] { cmdvelk::internal::open_files_soft_limit(100, 64, 64); }));
  EXPECT_EQ(
      "This run needs 2147483663 files open at once (2147483647 output files "
      "and 16 for the program itself), but the process may open at most "
      "1048576 (its hard limit of open files).\n",
      message_of([] {
        cmdvelk::internal::open_files_soft_limit(2147483647, 1024, 1048576);
      }));
}

// The process's own limit: lowered here, raised back by the call.
TEST(reserve_open_files, raises_the_soft_limit_of_the_process) {
  rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &saved));
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 256)
    GTEST_SKIP() << "hard limit of open files below 256";
  // The hard limit is left as it is, since an unprivileged process could not raise it again.
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));
  // 10 + 16 = 26 fits under 64, so nothing changes; 200 + 16 = 216 below does not fit.
  cmdvelk::reserve_open_files(10);
  rlimit now;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &now));
  EXPECT_EQ(64u, now.rlim_cur);
  cmdvelk::reserve_open_files(200);
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &now));
  EXPECT_GE(now.rlim_cur, 216u);
  EXPECT_EQ(saved.rlim_max, now.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
