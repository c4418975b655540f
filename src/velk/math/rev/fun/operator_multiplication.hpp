/*
 * Products recorded as node classes with their own chain(): the constructor computes the value
 * from the operands, and chain() later multiplies the node's adjoint by each partial and adds it
 * to the operands. The operators allocate the node and wrap it in a var.
 */
#ifndef VELK_MATH_REV_FUN_OPERATOR_MULTIPLICATION_HPP
#define VELK_MATH_REV_FUN_OPERATOR_MULTIPLICATION_HPP

#include <velk/math/rev/core/op_vd_vari.hpp>
#include <velk/math/rev/core/op_vv_vari.hpp>
#include <velk/math/rev/core/var.hpp>

namespace velk {
namespace math {
namespace internal {

// d(ab)/da = b, d(ab)/db = a.
class multiply_vv_vari final : public op_vv_vari {
 public:
  multiply_vv_vari(vari* avi, vari* bvi)
      : op_vv_vari(avi->value * bvi->value, avi, bvi) {}
  void chain() override {
    // With a = 3, b = 4 and an adjoint of 1, a gains 4 and b gains 3; for a * a both additions
    // reach one node, giving 2a.
    avi_->adjoint += bvi_->value * adjoint;
    bvi_->adjoint += avi_->value * adjoint;
  }
};

// d(ac)/da = c.
class multiply_vd_vari final : public op_vd_vari {
 public:
  multiply_vd_vari(vari* avi, double c) : op_vd_vari(avi->value * c, avi, c) {}
  void chain() override { avi_->adjoint += adjoint * bd_; }
};

}  // namespace internal

inline var operator*(const var& a, const var& b) {
  return var(new internal::multiply_vv_vari(a.vi_, b.vi_));
}

// Multiplying by exactly 1 records nothing and returns a's own node.
inline var operator*(const var& a, double c) {
  if (c == 1.0) return a;
  return var(new internal::multiply_vd_vari(a.vi_, c));
}

inline var operator*(double c, const var& a) { return a * c; }

}  // namespace math
}  // namespace velk

#endif
