#ifndef VELK_MATH_REV_CORE_VAR_HPP
#define VELK_MATH_REV_CORE_VAR_HPP

#include <velk/math/rev/core/vari.hpp>

#include <type_traits>

namespace velk {
namespace math {

template <typename T>
class var_value;

// The differentiable scalar: a handle to a tape node. Copies share the node.
// A default-constructed handle points to no node and must be assigned before
// use.
template <>
class var_value<double> {
 public:
  using value_type = double;

  vari_value<double>* vi_;

  var_value() : vi_(nullptr) {}
  // A passive node holding x: constants and independent variables.
  // std::logic_error when no tape exists.
  template <typename Arith,
            typename = std::enable_if_t<std::is_arithmetic<Arith>::value>>
  var_value(Arith x)  // NOLINT: implicit by design, like a double
      : vi_(passive_node(static_cast<double>(x))) {}
  var_value(vari_value<double>* vi) : vi_(vi) {}  // NOLINT

  double val() const { return vi_->value; }
  double& adj() const { return vi_->adjoint; }
  vari_value<double>* vi() const { return vi_; }

  inline var_value& operator+=(const var_value& b);
  inline var_value& operator+=(double b);

 private:
  // Every recording starts with a node made from a number, so a missing
  // tape is caught here (see recording_tape).
  static vari_value<double>* passive_node(double x) {
    tape();
    return new vari_value<double>(x, false);
  }
};

using var = var_value<double>;

inline double value_of(const var& x) { return x.vi_->value; }

}  // namespace math
}  // namespace velk

#endif
