#ifndef VELK_CMDLINE_WRITE_VELK_FLAGS_HPP
#define VELK_CMDLINE_WRITE_VELK_FLAGS_HPP

#include <velk/callbacks/writer.hpp>

namespace cmdvelk {

// The build options of this program, one "NAME=false" line each: it is
// built without threads, MPI, OpenCL or the other optional features, and
// with range checks.
void write_velk_flags(velk::callbacks::writer& w);

}  // namespace cmdvelk

#endif
