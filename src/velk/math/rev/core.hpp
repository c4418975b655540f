#ifndef VELK_MATH_REV_CORE_HPP
#define VELK_MATH_REV_CORE_HPP

// The tape: nodes, handles, arena, scopes, sweep and tape-side containers.
#include <velk/math/rev/core/accumulator.hpp>
#include <velk/math/rev/core/ad_tape_observer.hpp>
#include <velk/math/rev/core/arena_allocator.hpp>
#include <velk/math/rev/core/arena_matrix.hpp>
#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/chainable_alloc.hpp>
#include <velk/math/rev/core/chainable_object.hpp>
#include <velk/math/rev/core/eigen_numtraits.hpp>
#include <velk/math/rev/core/nested.hpp>
#include <velk/math/rev/core/op_vd_vari.hpp>
#include <velk/math/rev/core/op_vv_vari.hpp>
#include <velk/math/rev/core/recover_memory.hpp>
#include <velk/math/rev/core/reverse_pass_callback_vari.hpp>
#include <velk/math/rev/core/reverse_sweep.hpp>
#include <velk/math/rev/core/stack_alloc.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/core/vari.hpp>

#endif
