#ifndef VELK_MATH_PROB_NORMAL_LPDF_HPP
#define VELK_MATH_PROB_NORMAL_LPDF_HPP

#include <velk/math/err/check_finite.hpp>
#include <velk/math/err/check_not_nan.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/meta/partials_propagator.hpp>
#include <velk/math/rev/meta/return_type.hpp>

#include <cmath>

namespace velk {
namespace math {

// log N(y | mu, sigma) = -z^2/2 - log(sqrt(2 pi)) - log(sigma), z = (y - mu)/sigma.
// With propto, terms that depend on no differentiable argument are left out
// (all of them for plain doubles, which then return 0 after the checks).
// Partials, from the forward pass: d/dy = -z/sigma, d/dmu = z/sigma,
// d/dsigma = (z^2 - 1)/sigma.
template <bool propto, typename T_y, typename T_loc, typename T_scale>
inline return_type_t<T_y, T_loc, T_scale> normal_lpdf(const T_y& y, const T_loc& mu,
                                                      const T_scale& sigma) {
  static constexpr const char* function = "normal_lpdf";
  constexpr bool y_var = is_var<T_y>::value;
  constexpr bool mu_var = is_var<T_loc>::value;
  constexpr bool sigma_var = is_var<T_scale>::value;
  const double y_val = value_of(y);
  const double mu_val = value_of(mu);
  const double sigma_val = value_of(sigma);
  check_not_nan(function, "Random variable", y_val);
  check_finite(function, "Location parameter", mu_val);
  check_positive(function, "Scale parameter", sigma_val);
  if constexpr (propto && !y_var && !mu_var && !sigma_var) {
    return 0.0;
  } else {
    const double inv_sigma = 1.0 / sigma_val;
    const double z = (y_val - mu_val) * inv_sigma;
    const double zsq = z * z;
    // Under propto a differentiable argument keeps the z^2 term; log(sigma)
    // stays only for a differentiable sigma.
    double value = zsq * (-0.5);
    if (!propto) value = value - 0.9189385332046728;
    if (!propto || sigma_var) value = value - std::log(sigma_val);

    auto ops = internal::make_partials_propagator(y, mu, sigma);
    if (y_var) ops.template partial<0>() = -(z * inv_sigma);
    if (mu_var) ops.template partial<1>() = z * inv_sigma;
    if (sigma_var) ops.template partial<2>() = zsq * inv_sigma - inv_sigma;
    return ops.build(value);
  }
}

}  // namespace math
}  // namespace velk

#endif
