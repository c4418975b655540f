#ifndef VELK_MATH_REV_META_PARTIALS_PROPAGATOR_HPP
#define VELK_MATH_REV_META_PARTIALS_PROPAGATOR_HPP

#include <velk/math/rev/core/reverse_pass_callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/meta/return_type.hpp>

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace velk {
namespace math {
namespace internal {

// The partial derivative of a density with respect to one operand. A plain
// number (double, int) keeps a scratch partial and records nothing.
template <typename T>
class ops_partials_edge {
 public:
  double partial_ = 0.0;
  explicit ops_partials_edge(const T& /*operand*/) {}
  void build(vari* /*result*/) const {}
};

// For a differentiable operand: operand.adj += result.adj * partial.
template <>
class ops_partials_edge<var> {
 public:
  double partial_ = 0.0;
  explicit ops_partials_edge(const var& operand) : operand_(operand.vi_) {}
  void build(vari* result) const {
    reverse_pass_callback([op = operand_, p = partial_, result]() {
      op->adjoint += result->adjoint * p;
    });
  }

 private:
  vari* operand_;
};

// Collects a density's partial derivatives, one per operand, and turns them
// into tape entries: build(value) makes a passive result node holding the
// value, then one edge node per differentiable operand in operand order, so
// that the sweep reaches the last operand first.
template <typename... Ops>
class partials_propagator {
 public:
  explicit partials_propagator(const Ops&... ops) : edges_(ops...) {}

  // The partial of operand I.
  template <std::size_t I>
  double& partial() {
    return std::get<I>(edges_).partial_;
  }

  return_type_t<Ops...> build(double value) const {
    if constexpr (std::is_same<return_type_t<Ops...>, var>::value) {
      var result(value);
      std::apply([&](const auto&... edge) { (edge.build(result.vi_), ...); }, edges_);
      return result;
    } else {
      return value;
    }
  }

 private:
  std::tuple<ops_partials_edge<std::decay_t<Ops>>...> edges_;
};

template <typename... Ops>
inline partials_propagator<std::decay_t<Ops>...> make_partials_propagator(const Ops&... ops) {
  return partials_propagator<std::decay_t<Ops>...>(ops...);
}

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
