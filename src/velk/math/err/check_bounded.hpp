#ifndef VELK_MATH_ERR_CHECK_BOUNDED_HPP
#define VELK_MATH_ERR_CHECK_BOUNDED_HPP

namespace velk {
namespace math {
namespace internal {

// Text: function, ": ", name, " is ", y, ", but must be in the interval [",
// low, ", ", high, "]", the bounds as integers.
[[noreturn]] void throw_interval_error(const char* function, const char* name,
                                       double y, long low, long high);
[[noreturn]] void throw_interval_error(const char* function, const char* name,
                                       int y, long low, long high);

struct bounded {
  // Fails unless low <= y <= high; a NaN y fails.
  template <typename T, typename L, typename H>
  static inline void check(const char* function, const char* name, const T& y,
                           const L& low, const H& high) {
    if (!(low <= y && y <= high))
      throw_interval_error(function, name, y, static_cast<long>(low),
                           static_cast<long>(high));
  }
};

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
