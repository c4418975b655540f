#ifndef VELK_MATH_ERR_CHECK_GREATER_OR_EQUAL_HPP
#define VELK_MATH_ERR_CHECK_GREATER_OR_EQUAL_HPP

#include <velk/math/err/bound_error.hpp>

#include <vector>

namespace velk {
namespace math {

// Fails unless y >= low; a NaN y fails.
template <typename T, typename B>
inline void check_greater_or_equal(const char* function, const char* name,
                                   const T& y, const B& low) {
  if (!(y >= low))
    internal::throw_bound_error(function, name, y, internal::relation_ge,
                                static_cast<double>(low));
}

// Every element of a three-level array, outer index first.
template <typename T>
inline void check_greater_or_equal(
    const char* function, const char* name,
    const std::vector<std::vector<std::vector<T>>>& y, int low) {
  internal::check_nested_bound(function, name, y, internal::relation_ge, low,
                               [low](const T& v) { return v >= low; });
}

}  // namespace math
}  // namespace velk

#endif
