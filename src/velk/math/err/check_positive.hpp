/*
 * Requires values to be strictly above zero, for scalars, containers and declared sizes. Value
 * failures go through the throw_must_be family, whereas the size form has its own routine and
 * exception type, so a handler can tell a bad dimension from a bad value.
 */
#ifndef VELK_MATH_ERR_CHECK_POSITIVE_HPP
#define VELK_MATH_ERR_CHECK_POSITIVE_HPP

#include <velk/math/err/element_error.hpp>

#include <Eigen/Core>

#include <cmath>
#include <limits>
#include <vector>

namespace velk {
namespace math {
namespace internal {
struct positive_test {
  // Zero of either sign fails, and so does NaN, since comparisons with it are false.
  bool operator()(double v) const { return v > 0; }
};
}  // namespace internal

// Fails when not (y > 0); a NaN y fails. Differentiable scalars are checked through their value.
inline void check_positive(const char* function, const char* name, double y) {
  if (!internal::positive_test()(y))
    internal::throw_must_be(function, name, y, "positive");
}

// Keeps an int out of the double overload, so that -1234567 prints in full and not as
// -1.23457e+06.
inline void check_positive(const char* function, const char* name, int y) {
  if (!(y > 0)) internal::throw_must_be(function, name, y, "positive");
}

namespace internal {
// expr is the source text of the dimension, quoted in the message next to the value it gave.
[[noreturn]] void throw_nonpositive_size(const char* function,
                                         const char* name, const char* expr,
                                         int size);
}

// Size form: raises std::invalid_argument unless size > 0.
inline void check_positive(const char* function, const char* name,
                           const char* expr, int size) {
  if (!(size > 0)) internal::throw_nonpositive_size(function, name, expr, size);
}

// An empty vector passes: only elements are tested, not the size.
template <typename T>
inline void check_positive(const char* function, const char* name,
                          const std::vector<T>& y) {
  internal::check_elements(function, name, y, "positive", internal::positive_test());
}

template <typename Derived>
inline void check_positive(const char* function, const char* name,
                          const Eigen::DenseBase<Derived>& y) {
  internal::check_elements(function, name, y, "positive", internal::positive_test());
}

}  // namespace math
}  // namespace velk

#endif
