#ifndef VELK_TESTS_CALLBACKS_EXPECT_HARMLESS_HPP
#define VELK_TESTS_CALLBACKS_EXPECT_HARMLESS_HPP

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velk_test {

// One operation on an object that must do nothing.
struct harmless_call {
  const char* what;
  std::function<void()> run;
};

// Harmless means: no exception and nothing on standard output or error.
inline void expect_harmless(const std::vector<harmless_call>& calls) {
  for (const harmless_call& c : calls) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(c.run()) << c.what;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << c.what;
    EXPECT_EQ(err, "") << c.what;
  }
}

}  // namespace velk_test

#endif
