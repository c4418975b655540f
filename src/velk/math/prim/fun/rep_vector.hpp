#ifndef VELK_MATH_PRIM_FUN_REP_VECTOR_HPP
#define VELK_MATH_PRIM_FUN_REP_VECTOR_HPP

#include <Eigen/Core>

namespace velk {
namespace math {

// n copies of x, as a lazy vector expression.
inline auto rep_vector(double x, int n) {
  return Eigen::VectorXd::Constant(n, x);
}

}  // namespace math
}  // namespace velk

#endif
