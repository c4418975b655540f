#ifndef VELK_MODEL_TRANSFORM_LUB_FREE_HPP
#define VELK_MODEL_TRANSFORM_LUB_FREE_HPP

#include <velk/model/transform/bound_width.hpp>

#include <cmath>

namespace velk {
namespace math {
namespace internal {
// "lub_free: Bounded variable is y, but must be in the interval [lb, ub]".
[[noreturn]] void throw_lub_free_error(double y, int lb, int ub);
}  // namespace internal

// Fails unless lb <= y <= ub, compared as doubles (NaN fails). There is no
// lb < ub test: lb == ub == y passes and gives NaN below.
inline void check_lub_free(double y, int lb, int ub) {
  if (!(lb <= y && y <= ub)) internal::throw_lub_free_error(y, lb, ub);
}

// Inverse of lub_constrain: logit((y - lb) / (ub - lb)); the bounds give
// -inf and +inf.
inline double lub_free(double y, int lb, int ub) {
  check_lub_free(y, lb, ub);
  const double u = (y - lb) / internal::bound_width(lb, ub);
  return std::log(u / (1.0 - u));
}

}  // namespace math
}  // namespace velk

#endif
