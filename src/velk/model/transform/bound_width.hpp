#ifndef VELK_MODEL_TRANSFORM_BOUND_WIDTH_HPP
#define VELK_MODEL_TRANSFORM_BOUND_WIDTH_HPP

namespace velk {
namespace math {
namespace internal {

// ub - lb of two integer bounds, formed in integers wide enough that the
// difference cannot overflow, then converted to double.
inline double bound_width(int lb, int ub) {
  return static_cast<double>(static_cast<long long>(ub) - lb);
}

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
