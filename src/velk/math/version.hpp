#ifndef VELK_MATH_VERSION_HPP
#define VELK_MATH_VERSION_HPP

#include <string>

// The framework's version, as the configuration headers and the info word
// print it: three strings of decimal digits. The framework-level names are
// the same objects as the math library's.
namespace velk {
namespace math {
extern const std::string MAJOR_VERSION;
extern const std::string MINOR_VERSION;
extern const std::string PATCH_VERSION;
}  // namespace math

using math::MAJOR_VERSION;
using math::MINOR_VERSION;
using math::PATCH_VERSION;
}  // namespace velk

#endif
