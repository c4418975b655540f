#ifndef VELK_MATH_PROB_HPP
#define VELK_MATH_PROB_HPP

#include <velk/math/prob/categorical_logit_lpmf.hpp>
#include <velk/math/prob/cauchy_lpdf.hpp>
#include <velk/math/prob/normal_lpdf.hpp>

#endif
