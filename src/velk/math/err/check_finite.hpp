#ifndef VELK_MATH_ERR_CHECK_FINITE_HPP
#define VELK_MATH_ERR_CHECK_FINITE_HPP

#include <velk/math/err/element_error.hpp>

#include <Eigen/Core>

#include <cmath>
#include <limits>
#include <vector>

namespace velk {
namespace math {
namespace internal {
struct finite_test {
  bool operator()(double v) const { return std::fabs(v) <= std::numeric_limits<double>::max(); }
};
}  // namespace internal

// Fails when not (abs(y) <= the largest finite double): NaN and both infinities. Differentiable scalars are checked through their value.
inline void check_finite(const char* function, const char* name, double y) {
  if (!internal::finite_test()(y))
    internal::throw_must_be(function, name, y, "finite");
}

template <typename T>
inline void check_finite(const char* function, const char* name,
                          const std::vector<T>& y) {
  internal::check_elements(function, name, y, "finite", internal::finite_test());
}

template <typename Derived>
inline void check_finite(const char* function, const char* name,
                          const Eigen::DenseBase<Derived>& y) {
  internal::check_elements(function, name, y, "finite", internal::finite_test());
}

}  // namespace math
}  // namespace velk

#endif
