#ifndef VELK_MATH_REV_FUN_OPERATOR_COMPOUND_HPP
#define VELK_MATH_REV_FUN_OPERATOR_COMPOUND_HPP

#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/operator_addition.hpp>
#include <velk/math/rev/fun/operator_division.hpp>
#include <velk/math/rev/fun/operator_multiplication.hpp>
#include <velk/math/rev/fun/operator_subtraction.hpp>

namespace velk {
namespace math {

// a op= b rebinds a to the node of a op b.
inline var& var::operator+=(const var& b) { return *this = *this + b; }
inline var& var::operator+=(double b) { return *this = *this + b; }
inline var& var::operator-=(const var& b) { return *this = *this - b; }
inline var& var::operator-=(double b) { return *this = *this - var(b); }
inline var& var::operator*=(const var& b) { return *this = *this * b; }
inline var& var::operator*=(double b) { return *this = *this * b; }
inline var& var::operator/=(const var& b) { return *this = *this / b; }
inline var& var::operator/=(double b) { return *this = *this / var(b); }

}  // namespace math
}  // namespace velk

#endif
