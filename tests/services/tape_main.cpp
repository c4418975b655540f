// The test program's tape, for tests that use no compiled model.
#include <velk/math/rev/core/global_observer.hpp>
