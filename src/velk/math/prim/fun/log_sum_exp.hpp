#ifndef VELK_MATH_PRIM_FUN_LOG_SUM_EXP_HPP
#define VELK_MATH_PRIM_FUN_LOG_SUM_EXP_HPP

#include <cmath>
#include <limits>

namespace velk {
namespace math {

// log(exp(a) + exp(b)), factoring out the larger operand so that no exp
// overflows.
inline double log_sum_exp(double a, double b) {
  const double inf = std::numeric_limits<double>::infinity();
  if (a == -inf) return b;
  if (a == inf && b == inf) return inf;
  if (a > b) return a + std::log1p(std::exp(b - a));
  return b + std::log1p(std::exp(a - b));
}

}  // namespace math
}  // namespace velk

#endif
