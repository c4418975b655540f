#include <velk/math/version.hpp>

namespace velk {
namespace math {
const std::string MAJOR_VERSION = "1";
const std::string MINOR_VERSION = "0";
const std::string PATCH_VERSION = "0";
}  // namespace math
}  // namespace velk
