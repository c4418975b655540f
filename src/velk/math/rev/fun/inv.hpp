#ifndef VELK_MATH_REV_FUN_INV_HPP
#define VELK_MATH_REV_FUN_INV_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {

// d(1/a)/da = -1/a^2, with a^2 kept at recording.
inline var inv(const var& a) {
  const double s = a.val() * a.val();
  return internal::make_callback_var(1.0 / a.val(), [avi = a.vi_, s](const vari& r) {
    avi->adjoint -= r.adjoint / s;
  });
}

}  // namespace math
}  // namespace velk

#endif
