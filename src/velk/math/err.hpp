#ifndef VELK_MATH_ERR_HPP
#define VELK_MATH_ERR_HPP

#include <velk/math/err/check_bounded.hpp>
#include <velk/math/err/check_finite.hpp>
#include <velk/math/err/check_greater_or_equal.hpp>
#include <velk/math/err/check_less.hpp>
#include <velk/math/err/check_less_or_equal.hpp>
#include <velk/math/err/check_matching_dims.hpp>
#include <velk/math/err/check_not_nan.hpp>
#include <velk/math/err/check_pos_definite.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/math/err/check_range.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/math/err/check_symmetric.hpp>
#include <velk/math/err/elementwise_error.hpp>
#include <velk/math/err/invalid_argument.hpp>
#include <velk/math/err/out_of_range.hpp>
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/math/err/validate_non_negative_index.hpp>

#endif
