#ifndef VELK_MATH_ERR_THROW_DOMAIN_ERROR_HPP
#define VELK_MATH_ERR_THROW_DOMAIN_ERROR_HPP

#include <velk/math/prim/value_of.hpp>

#include <cstddef>

namespace velk {
namespace math {

// Text: function, ": ", name, " ", msg1, y, msg2. Raises std::domain_error.
[[noreturn]] void throw_domain_error(const char* function, const char* name,
                                     double y, const char* msg1,
                                     const char* msg2 = "");
[[noreturn]] void throw_domain_error(const char* function, const char* name,
                                     int y, const char* msg1,
                                     const char* msg2 = "");
[[noreturn]] void throw_domain_error(const char* function, const char* name,
                                     unsigned long y, const char* msg1,
                                     const char* msg2 = "");
[[noreturn]] void throw_domain_error(const char* function, const char* name,
                                     const char* y, const char* msg1,
                                     const char* msg2 = "");

namespace internal {
// The element form behind throw_domain_error_vec: the label becomes
// name[i + 1] and the value prints as a double.
[[noreturn]] void throw_domain_error_at(const char* function, const char* name,
                                        double y, std::size_t i,
                                        const char* msg1, const char* msg2);
}  // namespace internal

// Reports element i of y, converted to double, under the label name[i + 1].
template <typename Vec>
[[noreturn]] inline void throw_domain_error_vec(const char* function,
                                                const char* name, const Vec& y,
                                                std::size_t i, const char* msg1,
                                                const char* msg2) {
  internal::throw_domain_error_at(function, name,
                                  static_cast<double>(value_of(y[i])), i, msg1,
                                  msg2);
}

}  // namespace math
}  // namespace velk

#endif
