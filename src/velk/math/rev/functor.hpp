#ifndef VELK_MATH_REV_FUNCTOR_HPP
#define VELK_MATH_REV_FUNCTOR_HPP

#include <velk/math/rev/functor/finite_diff_hessian_auto.hpp>
#include <velk/math/rev/functor/gradient.hpp>

#endif
