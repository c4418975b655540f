/*
 * Emits the version's three parts; the keys differ in word order between the line form and the
 * record form.
 */
#include <velk/cmdline/write_velk.hpp>

#include <velk/math/version.hpp>

namespace cmdvelk {

void write_velk(velk::callbacks::writer& w) {
  // The version constants must be strings for this + to join text.
  w("velk_version_major = " + velk::MAJOR_VERSION);
  w("velk_version_minor = " + velk::MINOR_VERSION);
  w("velk_version_patch = " + velk::PATCH_VERSION);
}

void write_velk(velk::callbacks::structured_writer& w) {
  w.write("velk_major_version", velk::MAJOR_VERSION);
  w.write("velk_minor_version", velk::MINOR_VERSION);
  w.write("velk_patch_version", velk::PATCH_VERSION);
}

}  // namespace cmdvelk
