#ifndef VELK_MATH_REV_CORE_GLOBAL_OBSERVER_HPP
#define VELK_MATH_REV_CORE_GLOBAL_OBSERVER_HPP

#include <velk/math/rev/core/ad_tape_observer.hpp>

// Defines this source unit's tape observer, built during static
// initialisation. Include it in exactly one source file of a program (the
// compiled model's unit, the driver's unit, a test program's main file):
// the first such observer built creates the process-wide tape and owns it.
namespace velk {
namespace math {
namespace {
ad_tape_observer global_observer;
}  // namespace
}  // namespace math
}  // namespace velk

#endif
