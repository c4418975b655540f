// The driver's objects built before main: the tape observer.
#include <velk/cmdline/start_up.hpp>

#include <velk/math/rev/core/global_observer.hpp>

namespace cmdvelk {

velk::math::ad_tape_observer& tape_observer() {
  return velk::math::global_observer;
}

}  // namespace cmdvelk
