/*
 * Squares a var through one node with a single operand, where a * a would update that operand
 * twice.
 */
#ifndef VELK_MATH_REV_FUN_SQUARE_HPP
#define VELK_MATH_REV_FUN_SQUARE_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {

// d(a^2)/da = 2a.
inline var square(const var& a) {
  return internal::make_callback_var(a.val() * a.val(), [avi = a.vi_](const vari& r) {
    // At a = 3 and an adjoint of 1 this adds 6.
    avi->adjoint += (2.0 * r.adjoint) * avi->value;
  });
}

}  // namespace math
}  // namespace velk

#endif
