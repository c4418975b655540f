/*
 * Exercises element reads, element writes and whole-container assignment on plain double and int
 * containers. Indices count from 1, and a bad one must give an exact message and leave the
 * container as it was. Whole assignment demands equal sizes unless the destination is empty, in
 * which case it takes the source's length. Two small helpers turn an expected exception into its
 * text so that messages can be compared as strings.
 */
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/rvalue.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::model::assign;
using velk::model::index_uni;
using velk::model::rvalue;
using velk::model::internal::assign_impl;

// Returns the what() of the std::out_of_range that f throws, or "".
std::string out_of_range_text(const std::function<void()>& f) {
  // Only the expected type is caught; an unrelated exception escapes and fails the test instead of
  // being compared as text.
  try {
    f();
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  return "";
}

// The counterpart for size mismatches. If f throws nothing the result is empty, which fails the
// comparison with any real message.
std::string invalid_argument_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// One case of the table. op runs only when the loop reaches it and its lambda captures the
// containers by reference, so they must outlive the table.
struct index_row {
  const char* label;
  std::function<void()> op;
  std::string expected;
};

TEST(Indexing, OutOfRangeReadsAndWritesGiveTheirLabelIndexAndSize) {
  std::vector<double> a = {1, 2, 3, 4};
  std::vector<double> empty;
  // The sizes 2, 4 and 3 all differ, so the upper bound in a message reveals which level refused
  // the index.
  std::vector<std::vector<std::vector<int>>> cube(
      2, std::vector<std::vector<int>>(4, std::vector<int>(3, 7)));
  Eigen::VectorXd v(4);
  v << 1, 2, 3, 4;
  // The two prefixes differ in more than the verb: the read text has a space after the comma in
  // its brackets and the write text has none.
  const std::string read =
      "array[uni, ...] index: accessing element out of "
      "range. index ";
  const std::string write =
      "array[uni,...] assign: accessing element out of "
      "range. index ";
  const std::vector<index_row> rows = {
      {"array read index 0", [&] { rvalue(a, "a", index_uni(0)); },
       read + "0 out of range; expecting index to be between 1 and 4"},
      {"array read index n+1", [&] { rvalue(a, "a", index_uni(5)); },
       read + "5 out of range; expecting index to be between 1 and 4"},
      {"array read of an empty array",
       [&] { rvalue(empty, "e", index_uni(1)); },
       read + "1 out of range; container is empty and cannot be indexed"},
      {"three-level read fails at the second level",
       [&] {
         // Index 2 is the last valid one at the first level, so the failure comes from 5 against
         // the second level's size of 4.
         rvalue(cube, "choice", index_uni(2), index_uni(5), index_uni(1));
       },
       read + "5 out of range; expecting index to be between 1 and 4"},
      {"three-level read fails at the third level",
       [&] {
         // The first two indices are the largest valid ones. The -1 must be printed with its sign,
         // not as a huge unsigned number.
         rvalue(cube, "choice", index_uni(2), index_uni(4), index_uni(-1));
       },
       read + "-1 out of range; expecting index to be between 1 and 3"},
      {"vector read", [&] { rvalue(v, "v", index_uni(5)); },
       "vector[uni] indexing: accessing element out of range. index 5 out of "
       "range; expecting index to be between 1 and 4"},
      {"vector write", [&] { assign(v, 9.0, "v", index_uni(5)); },
       "vector[uni] assign: accessing element out of range. index 5 out of "
       "range; expecting index to be between 1 and 4"},
      {"array write", [&] { assign(a, 9.0, "a", index_uni(0)); },
       write + "0 out of range; expecting index to be between 1 and 4"},
      {"three-level write fails at the first level",
       [&] {
         assign(cube, 1, "choice", index_uni(3), index_uni(1), index_uni(1));
       },
       write + "3 out of range; expecting index to be between 1 and 2"},
      {"three-level write fails at the third level",
       [&] {
         assign(cube, 1, "choice", index_uni(1), index_uni(1), index_uni(4));
       },
       write + "4 out of range; expecting index to be between 1 and 3"},
  };
  // All cases share the same containers, so one check after the loop covers every write in the
  // table.
  for (const index_row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(out_of_range_text(r.op), r.expected);
  }
  // No failing write changed anything.
  EXPECT_EQ(a, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(v, Eigen::Vector4d(1, 2, 3, 4));
  for (const auto& plane : cube)
    for (const auto& line : plane)
      for (int x : line) EXPECT_EQ(x, 7);
}

TEST(Indexing, ValidIndicesReachTheFirstAndLastElements) {
  std::vector<std::vector<double>> m = {{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(rvalue(m, "m", index_uni(1), index_uni(1)), 1.0);
  // In this 2 by 3 array the indices (2, 3) reach m[1][2], the last element.
  EXPECT_EQ(rvalue(m, "m", index_uni(2), index_uni(3)), 6.0);
  // One index gives the inner array itself, not a copy.
  EXPECT_EQ(&rvalue(m, "m", index_uni(2)), &m[1]);
  assign(m, 9.0, "m", index_uni(2), index_uni(3));
  EXPECT_EQ(m[1][2], 9.0);
  Eigen::VectorXd v = Eigen::VectorXd::Zero(3);
  assign(v, 2.5, "v", index_uni(3));
  EXPECT_EQ(rvalue(v, "v", index_uni(3)), 2.5);
  const std::vector<std::vector<std::vector<int>>> cube = {{{1, 2}, {3, 4}}};
  // The indices (1, 2, 1) reach cube[0][1][0], which is 3.
  EXPECT_EQ(rvalue(cube, "c", index_uni(1), index_uni(2), index_uni(1)), 3);
}

TEST(AssignImpl, VectorSizeMismatchNamesBothSizesAndChangesNothing) {
  Eigen::VectorXd sig = Eigen::VectorXd::Constant(4, 1.0);
  const Eigen::VectorXd three = Eigen::VectorXd::Constant(3, 2.0);
  EXPECT_EQ(invalid_argument_text(
                [&] { assign_impl(sig, three, "assigning variable sig"); }),
            "vector assign rows: assigning variable sig (4) and right hand "
            "side rows (3) must match in size");
  EXPECT_EQ(sig, Eigen::VectorXd::Constant(4, 1.0));
  // The elements stay unset, since only the size matters for an assignment that is refused.
  Eigen::VectorXd small(3);
  EXPECT_EQ(invalid_argument_text([&] {
              assign_impl(small, Eigen::VectorXd::Constant(4, 5.0),
                          "assigning variable v");
            }),
            "vector assign rows: assigning variable v (3) and right hand "
            "side rows (4) must match in size");
  // An empty source gets no exemption: only an empty destination may differ in size.
  EXPECT_EQ(invalid_argument_text([&] {
              assign_impl(sig, Eigen::VectorXd(), "assigning variable sig");
            }),
            "vector assign rows: assigning variable sig (4) and right hand "
            "side rows (0) must match in size");
}

// A destination of size 0 counts as not yet sized, so it grows to the source's length instead of
// failing the size check.
TEST(AssignImpl, VectorEmptyDestinationTakesTheSourceLength) {
  Eigen::VectorXd v;
  assign_impl(v, Eigen::VectorXd::Constant(4, 50.0), "assigning variable v");
  EXPECT_EQ(v, Eigen::VectorXd::Constant(4, 50.0));
  Eigen::VectorXd e;
  // Both sides empty is valid too and leaves the size at 0.
  assign_impl(e, Eigen::VectorXd(), "assigning variable e");
  EXPECT_EQ(e.size(), 0);
}

TEST(AssignImpl, VectorSourceMayReferToTheDestination) {
  // v = decay * v + (1 - decay) * 50, elementwise and in place.
  Eigen::VectorXd v(4);
  v << 10, 20, 30, 40;
  const double decay = 0.5;
  // The right-hand side is a lazy Eigen expression that still refers to v. Each result needs only
  // the old element at its own position, for instance 0.5 * 10 + 25 = 30.
  assign_impl(v, (decay * v).array() + (1 - decay) * 50.0,
              "assigning variable v");
  EXPECT_EQ(v, Eigen::Vector4d(30, 35, 40, 45));
}

TEST(AssignImpl, ArrayTakesOverTheSourceStorage) {
  std::vector<double> dest = {1, 2};
  std::vector<double> src = {3, 4};
  // Taken before the move, since src gives up its buffer. Finding the same address in dest
  // afterwards proves that the storage was handed over and no elements were copied.
  const double* storage = src.data();
  assign_impl(dest, std::move(src), "assigning variable beta_mu");
  EXPECT_EQ(dest, (std::vector<double>{3, 4}));
  EXPECT_EQ(dest.data(), storage);
  EXPECT_TRUE(src.empty());
  // Arrays follow the same rule as vectors: an empty destination accepts any length.
  std::vector<double> empty;
  assign_impl(empty, std::vector<double>{1, 2, 3}, "assigning variable x");
  EXPECT_EQ(empty.size(), 3u);
}

TEST(AssignImpl, ArraySizeMismatchNamesBothSizesAndChangesNothing) {
  std::vector<double> dest = {1, 2};
  // The source is a temporary that could be moved from, so the size check has to come before dest
  // gives up its own storage.
  EXPECT_EQ(invalid_argument_text([&] {
              assign_impl(dest, std::vector<double>{3, 4, 5},
                          "assigning variable beta_mu");
            }),
            "assign array size: assigning variable beta_mu (2) and right hand "
            "side (3) must match in size");
  EXPECT_EQ(dest, (std::vector<double>{1, 2}));
}

}  // namespace
