#ifndef VELK_CMDLINE_START_UP_HPP
#define VELK_CMDLINE_START_UP_HPP

#include <velk/math/rev/core/ad_tape_observer.hpp>

namespace cmdvelk {

// The program's tape observer, built during static initialisation: it
// creates the tape of the starting thread and attaches every thread that
// enters the task scheduler, until the process ends. Its unit is linked
// into a program only when something refers to it, so the driver's entry
// point calls this once.
velk::math::ad_tape_observer& tape_observer();

}  // namespace cmdvelk

#endif
