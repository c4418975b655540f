// to_matrix: column-major filling and the size check.

#include <velk/math/prim/fun/to_matrix.hpp>

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::to_matrix;

// Eigen's comma initialiser fills row by row, so expected has the rows 1 3 5 and 2 4 6. Read down
// its columns it gives 1 to 6, the order of the input.
TEST(ToMatrix, FillsColumnByColumn) {
  Eigen::MatrixXd expected(2, 3);
  expected << 1, 3, 5, 2, 4, 6;
  EXPECT_EQ(to_matrix({1, 2, 3, 4, 5, 6}, 2, 3), expected);
  EXPECT_EQ(to_matrix({}, 0, 0).size(), 0);
  // 0 * 4 equals the empty vector's size, so the shape is accepted and the 4 columns survive.
  EXPECT_EQ(to_matrix({}, 0, 4).cols(), 4);
}

TEST(ToMatrix, SizeMismatchNamesBothSizes) {
  try {
    to_matrix({1, 2, 3, 4, 5}, 2, 3);
    // Reached when nothing was thrown.
    FAIL() << "accepted 5 values for 2 by 3";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "to_matrix(array): rows * columns (6) and vector size (5) must "
              "match in size");
  }
}

// 65536 * 65536 is 0 in 32-bit arithmetic: an empty vector must not pass
// for a matrix of 2^32 elements.
TEST(ToMatrix, ProductThatWrapsIn32BitsIsStillAMismatch) {
  try {
    to_matrix({}, 65536, 65536);
    FAIL() << "accepted no values for 65536 by 65536";
  } catch (const std::invalid_argument& e) {
    // The text shows the full product 4294967296, so it has to be formed in a type wider than 32
    // bits.
    EXPECT_EQ(std::string(e.what()),
              "to_matrix(array): rows * columns (4294967296) and vector size "
              "(0) must match in size");
  }
}

}  // namespace
