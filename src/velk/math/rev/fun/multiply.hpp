#ifndef VELK_MATH_REV_FUN_MULTIPLY_HPP
#define VELK_MATH_REV_FUN_MULTIPLY_HPP

#include <velk/math/rev/core/arena_matrix.hpp>
#include <velk/math/rev/core/chainable_object.hpp>
#include <velk/math/rev/core/reverse_pass_callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

namespace velk {
namespace math {
namespace internal {

// r = c v, one passive node per element and one rule for the whole vector:
// dr_i/dc = v_i, dr_i/dv_i = c. v is already in the arena.
inline arena_vector multiply_arena(const var& c, const arena_vector& v) {
  const Eigen::Index n = v.size();
  const double cv = c.val();
  arena_vector r(n);
  for (Eigen::Index i = 0; i < n; ++i) r.coeffRef(i) = var(v.coeff(i).val() * cv);
  const var* vs = v.data();
  const var* rs = r.data();
  reverse_pass_callback([cvi = c.vi_, cv, vs, rs, n]() {
    for (Eigen::Index i = 0; i < n; ++i) {
      cvi->adjoint += vs[i].vi_->value * rs[i].vi_->adjoint;
      vs[i].vi_->adjoint += cv * rs[i].vi_->adjoint;
    }
  });
  return r;
}

}  // namespace internal

// c v for a vector the caller keeps: its node pointers are copied into the
// arena.
inline arena_vector multiply(const var& c, const Eigen::Matrix<var, Eigen::Dynamic, 1>& v) {
  return internal::multiply_arena(c, arena_vector(v));
}

inline arena_vector multiply(const var& c, const arena_vector& v) {
  return internal::multiply_arena(c, v);
}

// c v for a plain c and a vector handed over by move: the vector is parked
// until the next reset instead of copied, and the caller's is left empty.
// dr_i/dv_i = c.
inline arena_vector multiply(double c, Eigen::Matrix<var, Eigen::Dynamic, 1>&& v) {
  Eigen::Matrix<var, Eigen::Dynamic, 1>& kept = make_chainable_ptr(std::move(v));
  const Eigen::Index n = kept.size();
  arena_vector r(n);
  for (Eigen::Index i = 0; i < n; ++i) r.coeffRef(i) = var(kept.coeff(i).val() * c);
  const var* vs = kept.data();
  const var* rs = r.data();
  internal::reverse_pass_callback([c, vs, rs, n]() {
    for (Eigen::Index i = 0; i < n; ++i) vs[i].vi_->adjoint += rs[i].vi_->adjoint * c;
  });
  return r;
}

}  // namespace math
}  // namespace velk

#endif
