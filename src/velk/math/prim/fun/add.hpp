#ifndef VELK_MATH_PRIM_FUN_ADD_HPP
#define VELK_MATH_PRIM_FUN_ADD_HPP

#include <Eigen/Core>

#include <type_traits>

namespace velk {
namespace math {

// x_i + c for a double vector expression, lazy until assigned.
template <typename Derived,
          typename = std::enable_if_t<std::is_same<typename Derived::Scalar, double>::value>>
inline auto add(const Eigen::MatrixBase<Derived>& x, double c) {
  return (x.array() + c).matrix();
}

}  // namespace math
}  // namespace velk

#endif
