/*
 * Tests a scalar, or each element of a vector or Eigen object, for NaN; the first hit raises an
 * error that names the value. The containers share the scan of check_elements, and the functor
 * supplies the rule.
 */
#ifndef VELK_MATH_ERR_CHECK_NOT_NAN_HPP
#define VELK_MATH_ERR_CHECK_NOT_NAN_HPP

#include <velk/math/err/element_error.hpp>

#include <Eigen/Core>

#include <cmath>
#include <limits>
#include <vector>

namespace velk {
namespace math {
namespace internal {
struct not_nan_test {
  // Infinities pass here, unlike in finite_test.
  bool operator()(double v) const { return !std::isnan(v); }
};
}  // namespace internal

// Fails when y is NaN. Differentiable scalars are checked through their value.
inline void check_not_nan(const char* function, const char* name, double y) {
  if (!internal::not_nan_test()(y))
    internal::throw_must_be(function, name, y, "not nan");
}

// Errors carry the 1-based position; an empty vector passes.
template <typename T>
inline void check_not_nan(const char* function, const char* name,
                          const std::vector<T>& y) {
  internal::check_elements(function, name, y, "not nan", internal::not_nan_test());
}

// A matrix is scanned row by row, whatever its storage order.
template <typename Derived>
inline void check_not_nan(const char* function, const char* name,
                          const Eigen::DenseBase<Derived>& y) {
  internal::check_elements(function, name, y, "not nan", internal::not_nan_test());
}

}  // namespace math
}  // namespace velk

#endif
