/*
 * Checks how rethrow_located turns a caught exception into a new one whose text carries a source
 * location. The main test raises each exception of a table, catches it as std::exception and hands
 * it to relabel(), which reports the dynamic type and text of what comes out. Standard logic and
 * runtime errors come back as the same standard type; the others come back as located_exception
 * over a base class, with the origin added to the text. The remaining tests cover catching by base
 * class, an empty location and the text format of located_exception.
 */
#include <velk/lang/rethrow_located.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

using velk::lang::located_exception;
using velk::lang::rethrow_located;

// Starts with a space because the location is appended directly to the message, with no separator
// added.
const std::string loc = " (in 'korvex.velk', line 55, column 6 to column 53)";

// Runs rethrow_located on e and returns the dynamic type and text of what it
// throws.
struct outcome {
  std::type_index type;
  std::string what;
};

outcome relabel(const std::exception& e, const std::string& location) {
  try {
    rethrow_located(e, location);
  } catch (const std::exception& thrown) {
    // typeid on a reference to a polymorphic class gives the dynamic type, so a located_exception
    // is told apart from its base even though it is caught as std::exception.
    return {std::type_index(typeid(thrown)), thrown.what()};
  }
  // Reached only if rethrow_located returns. No row expects void, so a missing throw shows up as a
  // type mismatch.
  return {std::type_index(typeid(void)), ""};
}

struct derived_logic : std::logic_error {
  derived_logic() : std::logic_error("own logic") {}
};
struct derived_runtime : std::runtime_error {
  derived_runtime() : std::runtime_error("own runtime") {}
};
struct derived_range : std::out_of_range {
  derived_range() : std::out_of_range("deep") {}
};
// Derives directly from std::exception, so no more specific standard type matches and the fallback
// origin is used.
struct plain_exception : std::exception {
  const char* what() const noexcept override { return "plain"; }
};
// Its own text shows that the message comes from the virtual what(), while the origin still names
// the standard base class.
struct derived_bad_alloc : std::bad_alloc {
  const char* what() const noexcept override { return "no room"; }
};

struct row {
  const char* label;
  std::function<void()> raise;
  std::type_index expected_type;
  std::string expected_what;
};

// A derived class must be tested before its base: out_of_range is also a logic_error, and trying
// logic_error first would lose the narrower type. User classes are reduced to the nearest standard
// type, so derived_range becomes out_of_range and derived_logic becomes logic_error.
TEST(RethrowLocated, KeepsTheStandardTypeInTableOrder) {
  const std::string text =
      "normal_lpdf: Scale parameter is 0, but must be positive!";
  const std::vector<row> rows = {
      {"domain_error", [&] { throw std::domain_error(text); },
       typeid(std::domain_error), "Exception: " + text + loc},
      {"invalid_argument", [] { throw std::invalid_argument("sizes"); },
       typeid(std::invalid_argument), "Exception: sizes" + loc},
      {"length_error", [] { throw std::length_error("long"); },
       typeid(std::length_error), "Exception: long" + loc},
      {"out_of_range before logic_error",
       [] { throw std::out_of_range("index 5"); }, typeid(std::out_of_range),
       "Exception: index 5" + loc},
      {"logic_error", [] { throw std::logic_error("logic"); },
       typeid(std::logic_error), "Exception: logic" + loc},
      {"overflow_error", [] { throw std::overflow_error("over"); },
       typeid(std::overflow_error), "Exception: over" + loc},
      {"range_error", [] { throw std::range_error("range"); },
       typeid(std::range_error), "Exception: range" + loc},
      {"underflow_error", [] { throw std::underflow_error("under"); },
       typeid(std::underflow_error), "Exception: under" + loc},
      {"runtime_error",
       [] { throw std::runtime_error("no more scalars to read"); },
       typeid(std::runtime_error), "Exception: no more scalars to read" + loc},
      {"class derived from logic_error loses its type",
       [] { throw derived_logic(); }, typeid(std::logic_error),
       "Exception: own logic" + loc},
      {"class derived from runtime_error loses its type",
       [] { throw derived_runtime(); }, typeid(std::runtime_error),
       "Exception: own runtime" + loc},
      {"class derived from out_of_range stays out_of_range",
       [] { throw derived_range(); }, typeid(std::out_of_range),
       "Exception: deep" + loc},
      {"bad_alloc", [] { throw derived_bad_alloc(); },
       typeid(located_exception<std::bad_alloc>),
       "Exception: no room" + loc + " [origin: bad_alloc]"},
      {"bad_cast", [] { throw std::bad_cast(); },
       typeid(located_exception<std::bad_cast>),
       "Exception: " + std::string(std::bad_cast().what()) + loc +
           " [origin: bad_cast]"},
      {"bad_exception", [] { throw std::bad_exception(); },
       typeid(located_exception<std::bad_exception>),
       "Exception: " + std::string(std::bad_exception().what()) + loc +
           " [origin: bad_exception]"},
      {"bad_typeid", [] { throw std::bad_typeid(); },
       typeid(located_exception<std::bad_typeid>),
       "Exception: " + std::string(std::bad_typeid().what()) + loc +
           " [origin: bad_typeid]"},
      {"outside the standard set", [] { throw plain_exception(); },
       typeid(located_exception<std::exception>),
       "Exception: plain" + loc + " [origin: unknown original type]"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    try {
      // The exception is really thrown and caught by base reference, so rethrow_located has only
      // the dynamic type to go by.
      r.raise();
      FAIL() << "fixture did not throw";
    } catch (const std::exception& e) {
      const outcome out = relabel(e, loc);
      EXPECT_EQ(out.type, r.expected_type);
      EXPECT_EQ(out.what, r.expected_what);
    }
  }
}

TEST(RethrowLocated, LocatedBadAllocIsCaughtAsBadAlloc) {
  try {
    rethrow_located(std::bad_alloc(), " (found before start of program)");
  } catch (const std::bad_alloc& e) {
    EXPECT_EQ(std::string(e.what()),
              "Exception: " + std::string(std::bad_alloc().what()) +
                  " (found before start of program) [origin: bad_alloc]");
    // Leaves before the FAIL below, which is reached only when nothing was thrown.
    return;
  }
  FAIL() << "not caught as std::bad_alloc";
}

TEST(RethrowLocated, EmptyLocationLeavesTheOriginalText) {
  const outcome out = relabel(std::domain_error("T"), "");
  EXPECT_EQ(out.type, std::type_index(typeid(std::domain_error)));
  // The "Exception: " prefix is added even when there is no location.
  EXPECT_EQ(out.what, "Exception: T");
}

TEST(LocatedException, TextIsWhatThenOrigin) {
  const located_exception<std::exception> e("abc", "xyz");
  EXPECT_STREQ(e.what(), "abc [origin: xyz]");
  // Empty parts get no special treatment; the brackets and the leading space remain.
  const located_exception<std::bad_cast> empty("", "");
  EXPECT_STREQ(empty.what(), " [origin: ]");
}

}  // namespace
