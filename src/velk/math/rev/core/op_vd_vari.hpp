#ifndef VELK_MATH_REV_CORE_OP_VD_VARI_HPP
#define VELK_MATH_REV_CORE_OP_VD_VARI_HPP

#include <velk/math/rev/core/vari.hpp>

namespace velk {
namespace math {

// A recorded node of one differentiable operand and a double.
class op_vd_vari : public vari_value<double> {
 public:
  vari_value<double>* avi_;
  double bd_;

  op_vd_vari(double value, vari_value<double>* avi, double b)
      : vari_value<double>(value), avi_(avi), bd_(b) {}

 protected:
  ~op_vd_vari() = default;
};

}  // namespace math
}  // namespace velk

#endif
