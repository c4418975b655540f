#ifndef VELK_MATH_REV_HPP
#define VELK_MATH_REV_HPP

// The differentiable side of the math library: the tape and its scalar
// `velk::math::var`, the operations on it, the densities and the gradient
// and Hessian functionals.
//
// Custom nodes: velk::math::internal::make_callback_var(value, rule)
// records a node of the given value whose reverse rule is rule(node), node
// being the result's vari_value<double>& (read node.adjoint, node.value);
// the rule object lives in the arena, is never destroyed and must own no
// heap memory (capture vari pointers, doubles and ints).
// velk::math::internal::reverse_pass_callback(rule) records a rule() with no
// value of its own.
//
// A program needs a tape: include <velk/math/rev/core/global_observer.hpp>
// in one of its source files.
#include <velk/math/prim.hpp>
#include <velk/math/rev/core.hpp>
#include <velk/math/rev/fun.hpp>
#include <velk/math/rev/functor.hpp>
#include <velk/math/rev/meta.hpp>
#include <velk/math/prob.hpp>

#endif
