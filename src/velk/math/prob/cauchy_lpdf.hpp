#ifndef VELK_MATH_PROB_CAUCHY_LPDF_HPP
#define VELK_MATH_PROB_CAUCHY_LPDF_HPP

#include <velk/math/err/check_not_nan.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/meta/partials_propagator.hpp>
#include <velk/math/rev/meta/return_type.hpp>

#include <cmath>

namespace velk {
namespace math {

// log Cauchy(y | mu, sigma) = -log(pi) - log(sigma) - log1p(z^2),
// z = (y - mu)/sigma, for an integer location and scale. With mu = 0 and
// sigma = 1 the shift and the division are exact, so the value is
// (0 - log1p(y^2)) - log(pi). d/dy = -2z/((z^2 + 1) sigma).
// With propto only the log1p term of a differentiable y remains; for a
// plain y the function returns 0 at once, without a check.
template <bool propto, typename T_y>
inline return_type_t<T_y> cauchy_lpdf(const T_y& y, int mu, int sigma) {
  static constexpr const char* function = "cauchy_lpdf";
  constexpr bool y_var = is_var<T_y>::value;
  if constexpr (propto && !y_var) {
    return 0.0;
  } else {
    const double y_val = value_of(y);
    check_not_nan(function, "Random variable", y_val);
    check_positive(function, "Scale parameter", sigma);

    const double sigma_val = static_cast<double>(sigma);
    const double z = (y_val - static_cast<double>(mu)) / sigma_val;
    const double zsq = z * z;
    double value = 0.0 - std::log1p(zsq);
    if (!propto) {
      value = value - 1.1447298858494002;
      if (sigma != 1) value = value - std::log(sigma_val);
    }

    auto ops = internal::make_partials_propagator(y);
    if (y_var) ops.template partial<0>() = -((z + z) / (zsq + 1.0)) / sigma_val;
    return ops.build(value);
  }
}

}  // namespace math
}  // namespace velk

#endif
