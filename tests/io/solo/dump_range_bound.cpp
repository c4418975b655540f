// The bound on a range's length is inclusive: 2^26 values pass the check
// and one more are refused before anything is allocated. Neither range is
// expanded here: operator new is replaced by one that refuses every request
// of a range's size, so the reader's request for the storage of the longest
// range is seen, with its size, and no memory is filled. Hence a program of
// its own.
#include <velk/io/dump.hpp>

#include <support/replaced_new.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {
constexpr std::size_t large = std::size_t{1} << 24;

// A refused request of at least `large` bytes.
struct large_request : std::bad_alloc {
  explicit large_request(std::size_t n) : bytes(n) {}
  std::size_t bytes;
};
}  // namespace

void* velk_test::allocate(std::size_t n) {
  if (n >= large) throw large_request(n);
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

namespace {

// What reading the text leads to: the error's message, "asked for N bytes"
// for a refused large request, or "(read)".
std::string outcome(const std::string& text) {
  std::istringstream in(text);
  try {
    velk::io::dump d(in);
  } catch (const large_request& e) {
    return "asked for " + std::to_string(e.bytes) + " bytes";
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(read)";
}

TEST(dump_range_bound, the_bound_passes_and_one_more_is_refused_unallocated) {
  const std::string storage =
      "asked for " + std::to_string((std::size_t{1} << 26) * sizeof(int)) + " bytes";
  const struct {
    const char* text;
    std::string outcome;
  } table[] = {
      {"x <- -67108863:0", storage},
      {"x <- 67108863:0", storage},
      {"x <- structure(1:67108864, .Dim = c(67108864))", storage},
      {"x <- 0:67108864",
       "data x range 0:67108864 has 67108865 values, more than the 67108864 "
       "a range may hold"},
      {"x <- 67108864:0",
       "data x range 67108864:0 has 67108865 values, more than the 67108864 "
       "a range may hold"},
      {"x <- -5:5", "(read)"},
  };
  for (const auto& c : table) EXPECT_EQ(outcome(c.text), c.outcome) << c.text;
}

}  // namespace
