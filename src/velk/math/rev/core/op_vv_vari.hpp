#ifndef VELK_MATH_REV_CORE_OP_VV_VARI_HPP
#define VELK_MATH_REV_CORE_OP_VV_VARI_HPP

#include <velk/math/rev/core/vari.hpp>

namespace velk {
namespace math {

// A recorded node of two differentiable operands, first operand first.
class op_vv_vari : public vari_value<double> {
 public:
  vari_value<double>* avi_;
  vari_value<double>* bvi_;

  op_vv_vari(double value, vari_value<double>* avi, vari_value<double>* bvi)
      : vari_value<double>(value), avi_(avi), bvi_(bvi) {}

 protected:
  ~op_vv_vari() = default;
};

}  // namespace math
}  // namespace velk

#endif
