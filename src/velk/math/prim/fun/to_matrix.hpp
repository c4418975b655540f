#ifndef VELK_MATH_PRIM_FUN_TO_MATRIX_HPP
#define VELK_MATH_PRIM_FUN_TO_MATRIX_HPP

#include <velk/math/err/check_size_match.hpp>

#include <Eigen/Core>

#include <vector>

namespace velk {
namespace math {

// The m by n matrix (m, n >= 0) filled column by column from x. Raises
// std::invalid_argument unless x holds exactly m * n values; the product is
// formed in 64 bits, so large counts cannot wrap into a false match.
inline Eigen::MatrixXd to_matrix(const std::vector<double>& x, int m, int n) {
  const long long size = static_cast<long long>(m) * n;
  check_size_match("to_matrix(array)", "rows * columns", size, "vector size",
                   x.size());
  return Eigen::Map<const Eigen::MatrixXd>(x.data(), m, n);
}

}  // namespace math
}  // namespace velk

#endif
