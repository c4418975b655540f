#ifndef VELK_MATH_REV_FUN_SQRT_HPP
#define VELK_MATH_REV_FUN_SQRT_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

#include <cmath>

namespace velk {
namespace math {

// d sqrt(a)/da = 1/(2 sqrt(a)); a result of exactly 0 passes nothing rather
// than an infinite derivative. Negative a gives NaN, without an error.
inline var sqrt(const var& a) {
  return internal::make_callback_var(std::sqrt(a.val()), [avi = a.vi_](const vari& r) {
    if (r.value != 0.0) avi->adjoint += r.adjoint / (2.0 * r.value);
  });
}

}  // namespace math
}  // namespace velk

#endif
