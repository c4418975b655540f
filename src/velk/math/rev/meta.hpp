#ifndef VELK_MATH_REV_META_HPP
#define VELK_MATH_REV_META_HPP

#include <velk/math/rev/meta/partials_propagator.hpp>
#include <velk/math/rev/meta/return_type.hpp>

#endif
