#ifndef VELK_MATH_REV_CORE_VARI_HPP
#define VELK_MATH_REV_CORE_VARI_HPP

#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/tape_errors.hpp>

#include <cstddef>
#include <new>

namespace velk {
namespace math {

// Root of every tape node. A node lives in the tape's arena and is never
// destroyed on its own: the arena is rewound in bulk, so there is no virtual
// destructor and a node may own nothing outside the arena.
class vari_base {
 public:
  // Passes this node's adjoint on to its operands.
  virtual void chain() = 0;
  virtual void set_zero_adjoint() = 0;

  static inline void* operator new(std::size_t n) {
    return recording_tape().arena.alloc(n);
  }
  // The arena aligns to 8 bytes only. A node type that needs more (one
  // holding a fixed-size Eigen vector, say) is allocated through this
  // overload, which refuses it rather than misplace it. (Deleting it would
  // not do: g++ then falls back to the overload above.)
  static void* operator new(std::size_t n, std::align_val_t alignment) {
    throw_over_aligned_node(n, static_cast<std::size_t>(alignment));
  }
  static void operator delete(void* /*ptr*/, std::align_val_t /*alignment*/) noexcept {}
  // Arena memory returns at the next rewind.
  static inline void operator delete(void* /*ptr*/) noexcept {}

 protected:
  vari_base() = default;
  ~vari_base() = default;
  vari_base(const vari_base&) = default;
  vari_base& operator=(const vari_base&) = default;
};

template <typename T>
class vari_value;

// A node holding a value and an adjoint. Recorded (on chain_stack) when it
// carries a reverse rule, passive (on passive_stack) when made from a plain
// number: the sweep never runs a passive node.
template <>
class vari_value<double> : public vari_base {
 public:
  double value;
  double adjoint;

  // Recorded.
  explicit vari_value(double x) : value(x), adjoint(0.0) {
    recording_tape().chain_stack.push_back(this);
  }
  // Recorded when stacked is true, passive otherwise.
  vari_value(double x, bool stacked) : value(x), adjoint(0.0) {
    if (stacked)
      recording_tape().chain_stack.push_back(this);
    else
      recording_tape().passive_stack.push_back(this);
  }

  double val() const { return value; }
  double& adj() { return adjoint; }
  double adj() const { return adjoint; }

  void chain() override {}
  void set_zero_adjoint() final { adjoint = 0.0; }

 protected:
  ~vari_value() = default;
};

using vari = vari_value<double>;

}  // namespace math
}  // namespace velk

#endif
