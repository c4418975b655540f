#ifndef VELK_MATH_ERR_CHECK_LESS_HPP
#define VELK_MATH_ERR_CHECK_LESS_HPP

#include <velk/math/err/bound_error.hpp>

namespace velk {
namespace math {

// Fails unless y < high; a NaN y fails.
template <typename T, typename B>
inline void check_less(const char* function, const char* name, const T& y,
                       const B& high) {
  if (!(y < high))
    internal::throw_bound_error(function, name, y, internal::relation_lt,
                                static_cast<double>(high));
}

}  // namespace math
}  // namespace velk

#endif
