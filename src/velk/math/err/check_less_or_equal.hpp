#ifndef VELK_MATH_ERR_CHECK_LESS_OR_EQUAL_HPP
#define VELK_MATH_ERR_CHECK_LESS_OR_EQUAL_HPP

#include <velk/math/err/bound_error.hpp>

#include <vector>

namespace velk {
namespace math {

// Fails unless y <= high; a NaN y fails.
template <typename T, typename B>
inline void check_less_or_equal(const char* function, const char* name,
                                const T& y, const B& high) {
  if (!(y <= high))
    internal::throw_bound_error(function, name, y, internal::relation_le,
                                static_cast<double>(high));
}

// Every element of a three-level array, outer index first.
template <typename T>
inline void check_less_or_equal(
    const char* function, const char* name,
    const std::vector<std::vector<std::vector<T>>>& y, int high) {
  internal::check_nested_bound(function, name, y, internal::relation_le, high,
                               [high](const T& v) { return v <= high; });
}

}  // namespace math
}  // namespace velk

#endif
