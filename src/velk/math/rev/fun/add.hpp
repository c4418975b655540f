#ifndef VELK_MATH_REV_FUN_ADD_HPP
#define VELK_MATH_REV_FUN_ADD_HPP

#include <velk/math/err/check_matching_dims.hpp>
#include <velk/math/rev/core/arena_matrix.hpp>
#include <velk/math/rev/core/reverse_pass_callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

namespace velk {
namespace math {

// r = a + b element by element, dr_i/da_i = dr_i/db_i = 1. Sizes are
// checked before anything is recorded.
template <typename A, typename B,
          typename = std::enable_if_t<std::is_same<typename A::Scalar, var>::value &&
                                      std::is_same<typename B::Scalar, var>::value>>
inline arena_vector add(const Eigen::MatrixBase<A>& a, const Eigen::MatrixBase<B>& b) {
  check_matching_dims("add", "a", a, "b", b);
  const Eigen::Index n = a.size();
  // Copies: the caller may rebind elements of its vectors afterwards.
  arena_vector as(n);
  arena_vector bs(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    as.coeffRef(i) = a.derived().coeff(i);
    bs.coeffRef(i) = b.derived().coeff(i);
  }
  arena_vector r(n);
  for (Eigen::Index i = 0; i < n; ++i) r.coeffRef(i) = var(as.coeff(i).val() + bs.coeff(i).val());
  internal::reverse_pass_callback([pa = as.data(), pb = bs.data(), pr = r.data(), n]() {
    for (Eigen::Index i = 0; i < n; ++i) {
      pa[i].vi_->adjoint += pr[i].vi_->adjoint;
      pb[i].vi_->adjoint += pr[i].vi_->adjoint;
    }
  });
  return r;
}

// r = a + c for an arena vector a and a plain c, dr_i/da_i = 1.
inline arena_vector add(const arena_vector& a, double c) {
  const Eigen::Index n = a.size();
  arena_vector r(n);
  for (Eigen::Index i = 0; i < n; ++i) r.coeffRef(i) = var(a.coeff(i).val() + c);
  internal::reverse_pass_callback([pa = a.data(), pr = r.data(), n]() {
    for (Eigen::Index i = 0; i < n; ++i) pa[i].vi_->adjoint += pr[i].vi_->adjoint;
  });
  return r;
}

}  // namespace math
}  // namespace velk

#endif
