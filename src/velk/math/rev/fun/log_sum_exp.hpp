#ifndef VELK_MATH_REV_FUN_LOG_SUM_EXP_HPP
#define VELK_MATH_REV_FUN_LOG_SUM_EXP_HPP

#include <velk/math/rev/core/arena_matrix.hpp>
#include <velk/math/rev/core/reverse_pass_callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

#include <cmath>
#include <limits>

namespace velk {
namespace math {

// log(sum exp(x_i)), shifted by the largest x_i so that no exp overflows.
// d/dx_i = exp(x_i - result), the softmax. The operands' array must lie in
// the arena: the rule reads it during the sweep. Any NaN operand makes the
// value NaN.
inline var log_sum_exp(const Eigen::Map<Eigen::Matrix<var, Eigen::Dynamic, 1>>& x) {
  const Eigen::Index n = x.size();
  double* vals = tape().arena.alloc_array<double>(static_cast<std::size_t>(n));
  double m = -std::numeric_limits<double>::infinity();
  bool nan_seen = false;
  for (Eigen::Index i = 0; i < n; ++i) {
    vals[i] = x.coeff(i).val();
    if (vals[i] > m) m = vals[i];
    nan_seen = nan_seen || std::isnan(vals[i]);
  }
  double value = nan_seen ? std::numeric_limits<double>::quiet_NaN() : m;
  if (!nan_seen && n > 0 && std::isfinite(m)) {
    double s = 0.0;
    for (Eigen::Index i = 0; i < n; ++i) s += std::exp(vals[i] - m);
    value = m + std::log(s);
  }
  var result(value);
  internal::reverse_pass_callback([xs = x.data(), vals, rvi = result.vi_, n]() {
    for (Eigen::Index i = 0; i < n; ++i)
      xs[i].vi_->adjoint += std::exp(vals[i] - rvi->value) * rvi->adjoint;
  });
  return result;
}

}  // namespace math
}  // namespace velk

#endif
