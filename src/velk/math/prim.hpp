#ifndef VELK_MATH_PRIM_HPP
#define VELK_MATH_PRIM_HPP

// Double-valued functions; no tape.
#include <velk/math/prim/fun/add.hpp>
#include <velk/math/prim/fun/log_sum_exp.hpp>
#include <velk/math/prim/fun/rep_vector.hpp>
#include <velk/math/prim/fun/scalar_functions.hpp>
#include <velk/math/prim/value_of.hpp>

#endif
