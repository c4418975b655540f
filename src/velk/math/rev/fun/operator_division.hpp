/*
 * Records the quotient of two vars as one callback node whose rule reads both operand values from
 * their nodes during the sweep.
 */
#ifndef VELK_MATH_REV_FUN_OPERATOR_DIVISION_HPP
#define VELK_MATH_REV_FUN_OPERATOR_DIVISION_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {

// d(a/b)/da = 1/b, d(a/b)/db = -a/b^2.
inline var operator/(const var& a, const var& b) {
  return internal::make_callback_var(
      a.val() / b.val(), [avi = a.vi_, bvi = b.vi_](const vari& r) {
        avi->adjoint += r.adjoint / bvi->value;
        // With a = 6, b = 3 and an adjoint of 1, b receives -6/9.
        bvi->adjoint -= (r.adjoint * avi->value) / (bvi->value * bvi->value);
      });
}

}  // namespace math
}  // namespace velk

#endif
