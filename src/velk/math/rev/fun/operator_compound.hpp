#ifndef VELK_MATH_REV_FUN_OPERATOR_COMPOUND_HPP
#define VELK_MATH_REV_FUN_OPERATOR_COMPOUND_HPP

#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/operator_addition.hpp>

namespace velk {
namespace math {

// a += b rebinds a to the node of a + b.
inline var& var::operator+=(const var& b) { return *this = *this + b; }
inline var& var::operator+=(double b) { return *this = *this + b; }

}  // namespace math
}  // namespace velk

#endif
