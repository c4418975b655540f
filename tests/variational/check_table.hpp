/*
 * Runs each call of a table, sorts what it throws into a small set of kinds, and compares kind and
 * text with the row's expectation.
 */
#ifndef VELK_TESTS_VARIATIONAL_CHECK_TABLE_HPP
#define VELK_TESTS_VARIATIONAL_CHECK_TABLE_HPP

// Tables of calls with the exception type and exact text each must raise.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk_test {

enum class raises { nothing, domain_error, invalid_argument, other };

struct check_case {
  const char* label;
  std::function<void()> call;
  raises expected;
  std::string message;
};

inline raises run_case(const check_case& c, std::string& what) {
  // The specific handlers must precede std::exception, their base, or they would never be reached.
  try {
    c.call();
  } catch (const std::domain_error& e) {
    what = e.what();
    return raises::domain_error;
  } catch (const std::invalid_argument& e) {
    what = e.what();
    return raises::invalid_argument;
  } catch (const std::exception& e) {
    what = e.what();
    return raises::other;
  }
  return raises::nothing;
}

inline void run_table(const std::vector<check_case>& table) {
  for (const auto& c : table) {
    // Starts empty for each row, so a call that throws nothing matches only an empty message.
    std::string what;
    EXPECT_EQ(run_case(c, what), c.expected) << c.label;
    EXPECT_EQ(what, c.message) << c.label;
  }
}

}  // namespace velk_test

#endif
