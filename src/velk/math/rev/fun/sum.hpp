#ifndef VELK_MATH_REV_FUN_SUM_HPP
#define VELK_MATH_REV_FUN_SUM_HPP

#include <velk/math/rev/core/arena_allocator.hpp>
#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

#include <cstddef>
#include <vector>

namespace velk {
namespace math {

// One node for the sum of the terms, d(sum)/dt_i = 1. The term pointers are
// copied into the arena because the caller reuses its buffer. No terms give
// a passive 0.
inline var sum(const std::vector<var, arena_allocator<var>>& terms) {
  const std::size_t n = terms.size();
  if (n == 0) return var(0.0);
  vari** ts = tape().arena.alloc_array<vari*>(n);
  double x = terms[0].val();
  ts[0] = terms[0].vi_;
  for (std::size_t i = 1; i < n; ++i) {
    x += terms[i].val();
    ts[i] = terms[i].vi_;
  }
  return internal::make_callback_var(x, [ts, n](const vari& r) {
    for (std::size_t i = 0; i < n; ++i) ts[i]->adjoint += r.adjoint;
  });
}

}  // namespace math
}  // namespace velk

#endif
