#ifndef VELK_MATH_REV_FUN_POW_HPP
#define VELK_MATH_REV_FUN_POW_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/inv.hpp>
#include <velk/math/rev/fun/inv_square.hpp>
#include <velk/math/rev/fun/square.hpp>

#include <cmath>

namespace velk {
namespace math {

// a^n for an integer n. The powers 1, 2, -2 and -1 take their shortcuts;
// otherwise d(a^n)/da = n a^n / a, passing nothing at a = 0 (where the
// quotient would be 0/0).
inline var pow(const var& a, int n) {
  if (n == 1) return a;
  if (n == 2) return square(a);
  if (n == -2) return inv_square(a);
  if (n == -1) return inv(a);
  return internal::make_callback_var(
      std::pow(a.val(), static_cast<double>(n)), [avi = a.vi_, n](const vari& r) {
        if (avi->value != 0.0) avi->adjoint += r.adjoint * r.value * n / avi->value;
      });
}

}  // namespace math
}  // namespace velk

#endif
