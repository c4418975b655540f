#ifndef VELK_MODEL_TRANSFORM_LB_FREE_HPP
#define VELK_MODEL_TRANSFORM_LB_FREE_HPP

#include <velk/math/err/check_greater_or_equal.hpp>

#include <cmath>

namespace velk {
namespace math {

// Fails unless y lies in [lb, inf) (NaN fails).
inline void check_lb_free(double y, int lb) {
  check_greater_or_equal("lb_free", "Lower bounded variable", y, lb);
}

// Inverse of lb_constrain: log(y - lb); y = lb gives -inf.
inline double lb_free(double y, int lb) {
  check_lb_free(y, lb);
  return std::log(y - lb);
}

}  // namespace math
}  // namespace velk

#endif
