#ifndef VELK_MODEL_TRANSFORM_LB_CONSTRAIN_HPP
#define VELK_MODEL_TRANSFORM_LB_CONSTRAIN_HPP

#include <cmath>

namespace velk {
namespace math {

// Maps the real line onto (lb, inf) by y = lb + e^x.
inline double lb_constrain(double x, int lb) { return lb + std::exp(x); }

// As above, adding log |dy/dx| = x to lp.
inline double lb_constrain(double x, int lb, double& lp) {
  lp += x;
  return lb + std::exp(x);
}

}  // namespace math
}  // namespace velk

#endif
