#ifndef VELK_MATH_REV_FUN_INV_SQUARE_HPP
#define VELK_MATH_REV_FUN_INV_SQUARE_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {

// d(1/a^2)/da = -2/a^3, with a^3 kept at recording.
inline var inv_square(const var& a) {
  const double sq = a.val() * a.val();
  const double t = sq * a.val();
  return internal::make_callback_var(1.0 / sq, [avi = a.vi_, t](const vari& r) {
    avi->adjoint -= (2.0 * r.adjoint) / t;
  });
}

}  // namespace math
}  // namespace velk

#endif
