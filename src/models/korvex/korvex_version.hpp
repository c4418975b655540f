#ifndef KORVEX_MODEL_KORVEX_VERSION_HPP
#define KORVEX_MODEL_KORVEX_VERSION_HPP

#include <string>

// The math library's version, as the configuration headers print it. Set
// during static initialisation of the model's unit.
namespace velk {
namespace math {
extern const std::string MAJOR_VERSION;
extern const std::string MINOR_VERSION;
extern const std::string PATCH_VERSION;
}  // namespace math
}  // namespace velk

#endif
