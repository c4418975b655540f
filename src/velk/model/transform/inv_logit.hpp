#ifndef VELK_MODEL_TRANSFORM_INV_LOGIT_HPP
#define VELK_MODEL_TRANSFORM_INV_LOGIT_HPP

#include <cmath>

namespace velk {
namespace math {

// log(2^-52), the log of the double machine epsilon: below it 1 + e^x rounds
// to 1, so e^x / (1 + e^x) is e^x.
constexpr double log_epsilon = -0x1.205966f2b4f12p+5;

// The logistic function 1 / (1 + e^-x), in the branch that loses no
// precision: for x >= 0 (and NaN) e^-x cannot overflow; for x < 0 the form
// e^x / (1 + e^x) keeps the relative precision of small values.
inline double inv_logit(double x) {
  if (!(x < 0)) return 1.0 / (std::exp(-x) + 1.0);
  const double exp_x = std::exp(x);
  if (x < log_epsilon) return exp_x;
  return exp_x / (1.0 + exp_x);
}

}  // namespace math
}  // namespace velk

#endif
