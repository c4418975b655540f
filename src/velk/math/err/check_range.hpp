#ifndef VELK_MATH_ERR_CHECK_RANGE_HPP
#define VELK_MATH_ERR_CHECK_RANGE_HPP

#include <velk/math/err/out_of_range.hpp>

namespace velk {
namespace math {

// A 1-based index must lie in 1..max; the variable label is not part of the
// text.
inline void check_range(const char* function, const char* /*name*/, int max,
                        int index) {
  if (index < 1 || index > max) out_of_range(function, max, index);
}

}  // namespace math
}  // namespace velk

#endif
