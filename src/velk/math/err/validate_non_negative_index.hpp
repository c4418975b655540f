#ifndef VELK_MATH_ERR_VALIDATE_NON_NEGATIVE_INDEX_HPP
#define VELK_MATH_ERR_VALIDATE_NON_NEGATIVE_INDEX_HPP

namespace velk {
namespace math {
namespace internal {
[[noreturn]] void throw_negative_dimension(const char* var_name,
                                           const char* expr, int value);
}

// A declared dimension must not be negative: std::invalid_argument.
inline void validate_non_negative_index(const char* var_name, const char* expr,
                                        int value) {
  if (value < 0) internal::throw_negative_dimension(var_name, expr, value);
}

}  // namespace math
}  // namespace velk

#endif
