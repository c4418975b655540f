/*
 * Sums of two vars, or of a var and a double, each recorded as one callback node that hands its
 * adjoint on unchanged.
 */
#ifndef VELK_MATH_REV_FUN_OPERATOR_ADDITION_HPP
#define VELK_MATH_REV_FUN_OPERATOR_ADDITION_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {

// d(a+b)/da = d(a+b)/db = 1.
inline var operator+(const var& a, const var& b) {
  return internal::make_callback_var(
      a.val() + b.val(), [avi = a.vi_, bvi = b.vi_](const vari& r) {
        // Accumulates because an operand may feed several nodes; for a + a both lines reach the
        // same node, giving 2.
        avi->adjoint += r.adjoint;
        bvi->adjoint += r.adjoint;
      });
}

// Adding exactly 0 records nothing and returns a's own node.
inline var operator+(const var& a, double c) {
  if (c == 0.0) return a;
  return internal::make_callback_var(
      a.val() + c, [avi = a.vi_](const vari& r) { avi->adjoint += r.adjoint; });
}

inline var operator+(double c, const var& a) { return a + c; }

}  // namespace math
}  // namespace velk

#endif
