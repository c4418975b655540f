#ifndef VELK_MATH_REV_CORE_REVERSE_PASS_CALLBACK_VARI_HPP
#define VELK_MATH_REV_CORE_REVERSE_PASS_CALLBACK_VARI_HPP

#include <velk/math/rev/core/vari.hpp>

#include <type_traits>
#include <utility>

namespace velk {
namespace math {
namespace internal {

// A recorded reverse rule with no value or adjoint of its own: the rule of
// a vector operation whose results are separate passive nodes, or a
// density's edge to one operand. The sweep calls rule_(). Lives in the
// arena; the rule must own no heap memory.
template <typename F>
class reverse_pass_callback_vari final : public vari_base {
 public:
  F rule_;

  template <typename G>
  explicit reverse_pass_callback_vari(G&& rule) : rule_(std::forward<G>(rule)) {
    recording_tape().chain_stack.push_back(this);
  }

  void chain() override { rule_(); }
  void set_zero_adjoint() override {}
};

// Records rule() to run during the reverse sweep.
template <typename F>
inline void reverse_pass_callback(F&& rule) {
  static_assert(std::is_trivially_destructible<std::decay_t<F>>::value,
                "a reverse rule lives in the arena and is never destroyed");
  static_assert(alignof(std::decay_t<F>) <= stack_alloc::alignment,
                "a reverse rule lives in the arena, which aligns to 8 bytes: "
                "capture nothing that needs more");
  new reverse_pass_callback_vari<std::decay_t<F>>(std::forward<F>(rule));
}

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
