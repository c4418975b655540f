#ifndef VELK_MATH_PRIM_FUN_SCALAR_FUNCTIONS_HPP
#define VELK_MATH_PRIM_FUN_SCALAR_FUNCTIONS_HPP

#include <cmath>

namespace velk {
namespace math {

// Double forms of the differentiable scalar functions, so that code written
// over the scalar type computes the same values for double as for var, and
// so that an unqualified call on a double inside velk::math never converts
// it to a tape node.

inline double sqrt(double x) { return std::sqrt(x); }
inline double square(double x) { return x * x; }
inline double inv(double x) { return 1.0 / x; }
inline double inv_square(double x) { return 1.0 / (x * x); }

// Same branches as the differentiable pow, hence the same values.
inline double pow(double x, int n) {
  if (n == 1) return x;
  if (n == 2) return x * x;
  if (n == -2) return 1.0 / (x * x);
  if (n == -1) return 1.0 / x;
  return std::pow(x, static_cast<double>(n));
}

}  // namespace math
}  // namespace velk

#endif
