#ifndef VELK_MATH_ERR_OUT_OF_RANGE_HPP
#define VELK_MATH_ERR_OUT_OF_RANGE_HPP

namespace velk {
namespace math {

// Raises std::out_of_range for an index outside 1..max (max 0: the
// container is empty).
[[noreturn]] void out_of_range(const char* function, int max, int index,
                               const char* msg1 = "", const char* msg2 = "");

}  // namespace math
}  // namespace velk

#endif
