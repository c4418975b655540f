#ifndef VELK_MATH_REV_FUNCTOR_GRADIENT_HPP
#define VELK_MATH_REV_FUNCTOR_GRADIENT_HPP

#include <velk/math/rev/core/eigen_numtraits.hpp>
#include <velk/math/rev/core/nested.hpp>
#include <velk/math/rev/core/reverse_sweep.hpp>
#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

namespace velk {
namespace math {

// Value and gradient of f at x by one evaluation and one reverse sweep, in
// a nested scope closed on every path out (also when f throws, in which
// case fx and grad_fx are untouched). The tape is left as it was found.
template <typename F>
void gradient(const F& f, const Eigen::Matrix<double, Eigen::Dynamic, 1>& x, double& fx,
              Eigen::Matrix<double, Eigen::Dynamic, 1>& grad_fx) {
  nested_rev_autodiff scope;
  const Eigen::Index d = x.size();
  Eigen::Matrix<var, Eigen::Dynamic, 1> x_var(d);
  for (Eigen::Index i = 0; i < d; ++i) x_var.coeffRef(i) = var(x.coeff(i));
  const var fx_var = f(x_var);
  fx = fx_var.val();
  grad_fx.resize(d);
  reverse_sweep(fx_var.vi_);
  for (Eigen::Index i = 0; i < d; ++i) grad_fx.coeffRef(i) = x_var.coeff(i).adj();
}

}  // namespace math
}  // namespace velk

#endif
