#ifndef VELK_MODEL_TRANSFORM_REV_LB_CONSTRAIN_HPP
#define VELK_MODEL_TRANSFORM_REV_LB_CONSTRAIN_HPP

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/operator_addition.hpp>
#include <velk/model/transform/lb_constrain.hpp>

#include <cmath>

namespace velk {
namespace math {

// y = lb + e^x; dy/dx = e^x, kept from the forward pass.
inline var lb_constrain(const var& x, int lb) {
  const double exp_x = std::exp(x.val());
  return internal::make_callback_var(
      lb + exp_x,
      [x_vi = x.vi(), exp_x](vari& y) { x_vi->adjoint += y.adjoint * exp_x; });
}

// As above, adding log |dy/dx| = x to lp. The term enters lp as a plain
// number (no node for a term of 0); its derivative, 1 times lp's adjoint,
// reaches x through this node's rule instead.
inline var lb_constrain(const var& x, int lb, var& lp) {
  lp = lp + x.val();
  const double exp_x = std::exp(x.val());
  return internal::make_callback_var(
      lb + exp_x, [lp_vi = lp.vi(), x_vi = x.vi(), exp_x](vari& y) {
        x_vi->adjoint += y.adjoint * exp_x + lp_vi->adjoint;
      });
}

}  // namespace math
}  // namespace velk

#endif
