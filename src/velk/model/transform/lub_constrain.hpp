#ifndef VELK_MODEL_TRANSFORM_LUB_CONSTRAIN_HPP
#define VELK_MODEL_TRANSFORM_LUB_CONSTRAIN_HPP

#include <velk/math/err/check_less.hpp>
#include <velk/model/transform/bound_width.hpp>
#include <velk/model/transform/inv_logit.hpp>

#include <cmath>

namespace velk {
namespace math {
namespace internal {

// log(s) + log(1 - s) + log(d) for s = inv_logit(x), written in |x| so that
// neither log underflows for large |x|.
inline double lub_log_jacobian(double x, double d) {
  const double abs_x = std::fabs(x);
  return (-abs_x - 2.0 * std::log1p(std::exp(-abs_x))) + std::log(d);
}

}  // namespace internal

// Maps the real line onto (lb, ub) by y = lb + (ub - lb) * inv_logit(x).
inline double lub_constrain(double x, int lb, int ub) {
  check_less("lub_constrain", "lb", lb, ub);
  const double d = internal::bound_width(lb, ub);
  return d * inv_logit(x) + lb;
}

// As above, adding log |dy/dx| = log(d) + log(s) + log(1 - s) to lp.
inline double lub_constrain(double x, int lb, int ub, double& lp) {
  check_less("lub_constrain", "lb", lb, ub);
  const double d = internal::bound_width(lb, ub);
  const double s = inv_logit(x);
  lp = internal::lub_log_jacobian(x, d) + lp;
  return d * s + lb;
}

}  // namespace math
}  // namespace velk

#endif
