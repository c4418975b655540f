#ifndef VELK_MATH_PRIM_VALUE_OF_HPP
#define VELK_MATH_PRIM_VALUE_OF_HPP

namespace velk {
namespace math {

// The plain value of a scalar; the differentiable scalar adds its own
// overload, found by argument-dependent lookup.
inline double value_of(double x) { return x; }
inline int value_of(int x) { return x; }
inline long value_of(long x) { return x; }
inline unsigned long value_of(unsigned long x) { return x; }

}  // namespace math
}  // namespace velk

#endif
