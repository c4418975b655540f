#ifndef VELK_MATH_REV_FUN_HPP
#define VELK_MATH_REV_FUN_HPP

#include <velk/math/rev/fun/add.hpp>
#include <velk/math/rev/fun/inv.hpp>
#include <velk/math/rev/fun/inv_square.hpp>
#include <velk/math/rev/fun/log_sum_exp.hpp>
#include <velk/math/rev/fun/multiply.hpp>
#include <velk/math/rev/fun/operator_addition.hpp>
#include <velk/math/rev/fun/operator_compound.hpp>
#include <velk/math/rev/fun/operator_division.hpp>
#include <velk/math/rev/fun/operator_multiplication.hpp>
#include <velk/math/rev/fun/operator_subtraction.hpp>
#include <velk/math/rev/fun/pow.hpp>
#include <velk/math/rev/fun/sqrt.hpp>
#include <velk/math/rev/fun/square.hpp>
#include <velk/math/rev/fun/sum.hpp>

#endif
