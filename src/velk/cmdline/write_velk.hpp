#ifndef VELK_CMDLINE_WRITE_VELK_HPP
#define VELK_CMDLINE_WRITE_VELK_HPP

#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>

namespace cmdvelk {

// The framework version as three lines "velk_version_major = 1" and so on.
void write_velk(velk::callbacks::writer& w);

// The same as the string members velk_major_version, velk_minor_version and
// velk_patch_version of the open record.
void write_velk(velk::callbacks::structured_writer& w);

}  // namespace cmdvelk

#endif
