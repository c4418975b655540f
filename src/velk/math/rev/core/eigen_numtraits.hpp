#ifndef VELK_MATH_REV_CORE_EIGEN_NUMTRAITS_HPP
#define VELK_MATH_REV_CORE_EIGEN_NUMTRAITS_HPP

#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

#include <limits>

namespace Eigen {

// Lets Eigen hold differentiable scalars. Arithmetic on them goes through
// the tape's own vector operations, not through Eigen expressions.
template <>
struct NumTraits<velk::math::var> : GenericNumTraits<velk::math::var> {
  using Real = velk::math::var;
  using NonInteger = velk::math::var;
  using Nested = velk::math::var;
  using Literal = velk::math::var;
  enum {
    IsComplex = 0,
    IsInteger = 0,
    IsSigned = 1,
    RequireInitialization = 1,
    ReadCost = 1,
    AddCost = 1,
    MulCost = 1
  };
  static inline double epsilon() { return std::numeric_limits<double>::epsilon(); }
  static inline double dummy_precision() { return NumTraits<double>::dummy_precision(); }
  static inline double highest() { return std::numeric_limits<double>::max(); }
  static inline double lowest() { return std::numeric_limits<double>::lowest(); }
  static inline int digits10() { return NumTraits<double>::digits10(); }
};

}  // namespace Eigen

#endif
