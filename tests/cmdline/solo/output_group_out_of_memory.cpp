// A stream of an output group that cannot be made for want of memory
// leaves the group as it was. The global allocation functions are replaced
// by ones that can be told to fail, hence a program of its own.
#include <velk/cmdline/held_file_buf.hpp>
#include <velk/cmdline/output_group.hpp>

#include <cmdline/scratch_dir.hpp>
#include <support/replaced_new.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Allocations made so far, and the number of the one to fail (0: none).
long allocations = 0;
long fail_at = 0;
}  // namespace

void* velk_test::allocate(std::size_t n) {
  ++allocations;
  if (allocations == fail_at) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

namespace {

using cmdvelk::held_file_stream;
using cmdvelk::output_group;
using cmdvelk::output_kind;
using velk_test::scratch_dir;

// Each allocation that making a fifth stream does fails in turn, the
// group's list of four members full, so that the first of them is the
// list's growth. The failure is bad_alloc, and the group goes on as if the
// stream had never been asked for.
TEST(output_group, a_stream_that_cannot_be_made_leaves_the_group_whole) {
  scratch_dir dir;
  bool made = false;
  for (long k = 1; !made; ++k) {
    output_group group;
    std::vector<std::unique_ptr<held_file_stream>> streams;
    for (int i = 0; i < 4; ++i) {
      streams.push_back(group.create("o_" + std::to_string(i) + ".csv",
                                     output_kind::csv, -1));
      *streams.back() << "chain " << i << '\n';
    }
    std::unique_ptr<held_file_stream> fifth;
    allocations = 0;
    fail_at = k;
    try {
      fifth = group.create("fifth.csv", output_kind::csv, -1);
      made = true;
    } catch (const std::bad_alloc&) {
    }
    fail_at = 0;
    if (made) *fifth << "chain 4\n";
    group.commit();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ("chain " + std::to_string(i) + "\n",
                scratch_dir::read("o_" + std::to_string(i) + ".csv"))
          << k;
    EXPECT_EQ(std::vector<std::string>{}, group.close()) << k;
    streams.clear();
    fifth.reset();
    ASSERT_LT(k, 100) << "making a stream never stopped failing";
  }
  EXPECT_EQ("chain 4\n", scratch_dir::read("fifth.csv"));
}

}  // namespace
