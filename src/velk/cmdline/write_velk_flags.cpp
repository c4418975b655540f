/*
 * Emits five fixed flag lines; the values are literals, not read from build macros.
 */
#include <velk/cmdline/write_velk_flags.hpp>

namespace cmdvelk {

void write_velk_flags(velk::callbacks::writer& w) {
  w("VELK_THREADS=false");
  w("VELK_MPI=false");
  w("VELK_OPENCL=false");
  w("VELK_NO_RANGE_CHECKS=false");
  w("VELK_CPP_OPTIMS=false");
}

}  // namespace cmdvelk
