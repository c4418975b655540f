#ifndef VELK_MATH_REV_META_RETURN_TYPE_HPP
#define VELK_MATH_REV_META_RETURN_TYPE_HPP

#include <velk/math/rev/core/var.hpp>

#include <type_traits>

namespace velk {
namespace math {

// True for the differentiable scalar.
template <typename T>
struct is_var : std::is_same<std::decay_t<T>, var> {};

// var when any argument is differentiable, double otherwise.
template <typename... Ts>
struct return_type {
  using type = std::conditional_t<(is_var<Ts>::value || ...), var, double>;
};

template <typename... Ts>
using return_type_t = typename return_type<Ts...>::type;

}  // namespace math
}  // namespace velk

#endif
