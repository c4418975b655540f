// Tail selection for the importance weights: the c largest values in
// ascending order with their positions, from one pass over the values.

#include <velk/services/psis/dual_sort.hpp>
#include <velk/services/psis/largest_n_elements.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using velk::services::psis::internal::dual_sort;
using velk::services::psis::internal::index_array;
using velk::services::psis::internal::largest_n_elements;

// Checks a selection of the c largest values, and the paired sort of values with their positions,
// for exact results. Hand-written cases fix the order of ties and the handling of NaN, and a full
// sort of random data serves as the independent answer for larger sizes. The helpers copy between
// Eigen arrays and standard vectors, so that whole results compare with a single equality, sizes
// included.
Eigen::ArrayXd array_of(const std::vector<double>& v) {
  return Eigen::Map<const Eigen::ArrayXd>(v.data(), v.size());
}

std::vector<double> values_of(const Eigen::ArrayXd& a) {
  return std::vector<double>(a.data(), a.data() + a.size());
}

std::vector<std::int64_t> positions_of(const index_array& a) {
  return std::vector<std::int64_t>(a.data(), a.data() + a.size());
}

// Compares unequal even to itself, so it can appear in inputs but not in an expected list.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The expected positions are 0-based indices into x and run parallel to the expected values, which
// ascend.
struct selection_case {
  const char* name;
  std::vector<double> x;
  long c;
  std::vector<double> values;
  std::vector<std::int64_t> positions;
};

TEST(LargestNElements, TableOfSelections) {
  // Positions tell equal values apart. In {1, 7, 7, 9, 7} with c = 3, the 7 at position 4
  // displaces the one at position 1 and is listed before the one at 2, giving {4, 2, 3}.
  const std::vector<selection_case> cases = {
      {"ties at the boundary: the later equal value takes the last place",
       {1, 1, 3, 2}, 2, {2, 3}, {3, 2}},
      {"a value equal to the smallest replaces it",
       {5, 4, 4}, 2, {4, 5}, {2, 0}},
      {"a value equal to larger entries goes in front of them",
       {1, 7, 7, 9, 7}, 3, {7, 7, 9}, {4, 2, 3}},
      {"descending input", {9, 8, 7, 6, 5}, 3, {7, 8, 9}, {2, 1, 0}},
      {"ascending input", {1, 2, 3, 4, 5}, 2, {4, 5}, {3, 4}},
      {"all values", {3, -1, 2}, 3, {-1, 2, 3}, {1, 2, 0}},
      {"none", {3, -1, 2}, 0, {}, {}},
      {"negative infinity is an ordinary smallest value",
       {-std::numeric_limits<double>::infinity(), 0, -1}, 2, {-1, 0}, {2, 1}},
      {"a NaN after the first c is skipped", {1, 2, nan, 0.5}, 2, {1, 2},
       {0, 1}},
      {"a NaN among the first c is pushed out first", {nan, 2, 1, 0.5}, 2,
       {1, 2}, {2, 1}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto got = largest_n_elements(array_of(row.x), row.c);
    EXPECT_EQ(values_of(got.first), row.values);
    EXPECT_EQ(positions_of(got.second), row.positions);
  }
}

// Against a full sort on random values: the selection is the top of the
// sorted order.
TEST(LargestNElements, MatchesAFullSortOnRandomValues) {
  boost::random::mixmax rng(0, 1, 77, 0);
  boost::random::normal_distribution<double> normal;
  // 999 leaves out a single value and 1000 selects them all. The generator lives outside the loop,
  // so each length gets fresh draws.
  for (long c : {1L, 6L, 50L, 999L, 1000L}) {
    Eigen::ArrayXd x(1000);
    for (Eigen::Index i = 0; i < x.size(); ++i) x[i] = normal(rng);
    std::vector<std::int64_t> order(1000);
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions by the value they refer to, leaving x untouched.
    std::sort(order.begin(), order.end(),
              [&](std::int64_t a, std::int64_t b) { return x[a] < x[b]; });
    const auto got = largest_n_elements(x, c);
    ASSERT_EQ(got.first.size(), c);
    for (long j = 0; j < c; ++j) {
      // The top c fill the end of the ascending order: for c = 6, j = 0 reads order[994] and j = 5
      // reads order[999].
      const std::int64_t expected = order[1000 - c + j];
      EXPECT_EQ(got.second[j], expected) << "c = " << c << ", j = " << j;
      EXPECT_EQ(got.first[j], x[expected]);
    }
  }
}

TEST(DualSort, PermutesPositionsWithValues) {
  Eigen::ArrayXd values = array_of({0.5, -2, 3, nan, 1});
  index_array positions(5);
  // Labels starting at 10 can't be mistaken for the indices 0 to 4, so the check shows that the
  // given positions travel with their values.
  positions << 10, 11, 12, 13, 14;
  dual_sort(values, positions);
  EXPECT_TRUE(std::isnan(values[0]));
  // Slot 0 holds the NaN, which would fail an equality check, so the comparison starts at slot 1.
  EXPECT_EQ(std::vector<double>(values.data() + 1, values.data() + 5),
            (std::vector<double>{-2, 0.5, 1, 3}));
  EXPECT_EQ(positions_of(positions),
            (std::vector<std::int64_t>{13, 11, 10, 14, 12}));
}

}  // namespace
