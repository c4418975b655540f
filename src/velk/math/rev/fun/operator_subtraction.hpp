/*
 * Differences with a var on the right, recorded as callback nodes that subtract their adjoint from
 * the right operand's.
 */
#ifndef VELK_MATH_REV_FUN_OPERATOR_SUBTRACTION_HPP
#define VELK_MATH_REV_FUN_OPERATOR_SUBTRACTION_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {

// d(a-b)/da = 1, d(a-b)/db = -1.
inline var operator-(const var& a, const var& b) {
  return internal::make_callback_var(
      a.val() - b.val(), [avi = a.vi_, bvi = b.vi_](const vari& r) {
        avi->adjoint += r.adjoint;
        // For a - a this cancels the line above on the shared node, leaving 0.
        bvi->adjoint -= r.adjoint;
      });
}

inline var operator-(double c, const var& b) {
  return internal::make_callback_var(
      c - b.val(), [bvi = b.vi_](const vari& r) { bvi->adjoint -= r.adjoint; });
}

// The cast selects the double overload; without it the call would recurse into this one.
inline var operator-(int k, const var& b) { return static_cast<double>(k) - b; }

}  // namespace math
}  // namespace velk

#endif
