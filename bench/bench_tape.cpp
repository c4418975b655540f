// Every benchmark program's tape.
#include <velk/math/rev/core/global_observer.hpp>
