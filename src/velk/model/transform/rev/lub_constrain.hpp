#ifndef VELK_MODEL_TRANSFORM_REV_LUB_CONSTRAIN_HPP
#define VELK_MODEL_TRANSFORM_REV_LUB_CONSTRAIN_HPP

#include <velk/math/err/check_less.hpp>
#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/operator_addition.hpp>
#include <velk/model/transform/bound_width.hpp>
#include <velk/model/transform/inv_logit.hpp>
#include <velk/model/transform/lub_constrain.hpp>

namespace velk {
namespace math {

// y = lb + d * s with d = ub - lb and s = inv_logit(x);
// dy/dx = d * s * (1 - s), from the s kept at recording.
inline var lub_constrain(const var& x, int lb, int ub) {
  check_less("lub_constrain", "lb", lb, ub);
  const double d = internal::bound_width(lb, ub);
  const double s = inv_logit(x.val());
  return internal::make_callback_var(
      d * s + lb, [x_vi = x.vi(), d, s](vari& y) {
        x_vi->adjoint += d * y.adjoint * s * (1 - s);
      });
}

// As above, adding log |dy/dx| to lp as a plain number; its derivative
// d/dx [log s + log(1 - s)] = 1 - 2s times lp's adjoint reaches x through
// this node's rule.
inline var lub_constrain(const var& x, int lb, int ub, var& lp) {
  check_less("lub_constrain", "lb", lb, ub);
  const double d = internal::bound_width(lb, ub);
  const double s = inv_logit(x.val());
  lp = lp + internal::lub_log_jacobian(x.val(), d);
  return internal::make_callback_var(d * s + lb, [x_vi = x.vi(), d,
                                                  lp_vi = lp.vi(), s](vari& y) {
    x_vi->adjoint += d * y.adjoint * s * (1 - s) + (1 - 2 * s) * lp_vi->adjoint;
  });
}

}  // namespace math
}  // namespace velk

#endif
