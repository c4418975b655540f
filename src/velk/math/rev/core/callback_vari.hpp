#ifndef VELK_MATH_REV_CORE_CALLBACK_VARI_HPP
#define VELK_MATH_REV_CORE_CALLBACK_VARI_HPP

#include <velk/math/rev/core/var.hpp>

#include <type_traits>
#include <utility>

namespace velk {
namespace math {
namespace internal {

// A recorded node whose reverse rule is a function object stored after the
// adjoint. The sweep calls rule_(*this) with the node itself, so the rule
// reads the result's adjoint (and value) from its argument.
//
// The node lives in the arena and is never destroyed: the rule must own no
// heap memory (capture node pointers, doubles, ints and pointers to arena
// arrays only).
template <typename F>
class callback_vari final : public vari_value<double> {
 public:
  F rule_;

  template <typename G>
  callback_vari(double value, G&& rule)
      : vari_value<double>(value), rule_(std::forward<G>(rule)) {}

  void chain() override { rule_(static_cast<vari_value<double>&>(*this)); }
};

// Records a node of value `value` with reverse rule `rule` and returns its
// handle; the rule is called during the sweep as rule(node), node being a
// vari_value<double>& whose adjoint is the result's. Example, d(a*b):
//
//   make_callback_var(a.val() * b.val(), [a = a.vi(), b = b.vi()](auto& r) {
//     a->adjoint += b->value * r.adjoint;
//     b->adjoint += a->value * r.adjoint;
//   });
template <typename F>
inline var make_callback_var(double value, F&& rule) {
  static_assert(std::is_trivially_destructible<std::decay_t<F>>::value,
                "a reverse rule lives in the arena and is never destroyed");
  static_assert(alignof(std::decay_t<F>) <= stack_alloc::alignment,
                "a reverse rule lives in the arena, which aligns to 8 bytes: "
                "capture nothing that needs more");
  return var(new callback_vari<std::decay_t<F>>(value, std::forward<F>(rule)));
}

// The same, returning the node.
template <typename F>
inline vari_value<double>* make_callback_vari(double value, F&& rule) {
  return make_callback_var(value, std::forward<F>(rule)).vi_;
}

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
