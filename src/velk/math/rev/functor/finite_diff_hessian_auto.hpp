#ifndef VELK_MATH_REV_FUNCTOR_FINITE_DIFF_HESSIAN_AUTO_HPP
#define VELK_MATH_REV_FUNCTOR_FINITE_DIFF_HESSIAN_AUTO_HPP

#include <velk/math/rev/functor/gradient.hpp>

#include <Eigen/Core>

#include <cmath>
#include <vector>

namespace velk {
namespace math {
namespace internal {

// Step for coordinate x: cbrt(machine epsilon) scaled by max(|x|, 1); a NaN
// x gets the unscaled step (the comparison below is false for NaN).
inline double finite_diff_hessian_step(double x) {
  constexpr double cbrt_epsilon = 6.0554544523933395e-6;
  const double ax = std::fabs(x);
  return (ax > 1.0 ? ax : 1.0) * cbrt_epsilon;
}

// Value, gradient and Hessian of f at x, the Hessian by central differences
// of reverse-mode gradients, symmetrised:
//   H(i, j) = (g+_i[j] - g-_i[j]) / (4 h_i) + (g+_j[i] - g-_j[i]) / (4 h_j),
// with g+-_i the gradient at x +- h_i e_i. f is evaluated 2d + 1 times: at x,
// then every forward step, then every backward step.
template <typename F>
void finite_diff_hessian_auto(const F& f, const Eigen::Matrix<double, Eigen::Dynamic, 1>& x,
                              double& fx, Eigen::Matrix<double, Eigen::Dynamic, 1>& grad_fx,
                              Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>& hess_fx) {
  using vector_d = Eigen::Matrix<double, Eigen::Dynamic, 1>;
  const Eigen::Index d = x.size();
  hess_fx.resize(d, d);
  gradient(f, x, fx, grad_fx);
  if (d == 0) return;

  std::vector<double> h(d);
  std::vector<vector_d> g_plus(d);
  std::vector<vector_d> g_minus(d);
  double unused_fx;
  for (Eigen::Index i = 0; i < d; ++i) {
    h[i] = finite_diff_hessian_step(x.coeff(i));
    vector_d x_step = x;
    x_step.coeffRef(i) = x.coeff(i) + h[i];
    gradient(f, x_step, unused_fx, g_plus[i]);
  }
  for (Eigen::Index i = 0; i < d; ++i) {
    vector_d x_step = x;
    x_step.coeffRef(i) = x.coeff(i) - h[i];
    gradient(f, x_step, unused_fx, g_minus[i]);
  }
  for (Eigen::Index i = 0; i < d; ++i)
    for (Eigen::Index j = i; j < d; ++j) {
      const double hij = (g_plus[i].coeff(j) - g_minus[i].coeff(j)) / (4.0 * h[i])
                         + (g_plus[j].coeff(i) - g_minus[j].coeff(i)) / (4.0 * h[j]);
      hess_fx.coeffRef(i, j) = hij;
      hess_fx.coeffRef(j, i) = hij;
    }
}

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
