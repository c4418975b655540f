#ifndef VELK_MATH_HPP
#define VELK_MATH_HPP

#include <velk/math/err.hpp>
#include <velk/math/prim.hpp>
#include <velk/math/rev.hpp>

#endif
