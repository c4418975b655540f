#ifndef VELK_MATH_REV_CORE_REVERSE_SWEEP_HPP
#define VELK_MATH_REV_CORE_REVERSE_SWEEP_HPP

#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/core/vari.hpp>

#include <cstddef>

namespace velk {
namespace math {

// The reverse pass from a result: sets its adjoint to 1, then runs every
// node recorded since the innermost open scope began (the whole tape when
// none is open), last recorded first. Adjoints are not reset beforehand.
inline void reverse_sweep(vari_value<double>* result) {
  AutodiffStackSingleton::AutodiffStackStorage& t = tape();
  result->adjoint = 1.0;
  const std::size_t bottom = t.nested_chain_marks.empty() ? 0 : t.nested_chain_marks.back();
  for (std::size_t i = t.chain_stack.size(); i > bottom; --i) t.chain_stack[i - 1]->chain();
}

inline void reverse_sweep(const var& result) { reverse_sweep(result.vi_); }

}  // namespace math
}  // namespace velk

#endif
