/*
 * Checks that two sizes of possibly different integer types are equal and reports both when they
 * are not. sizes_equal decides by mathematical value; only on failure are the sizes widened to
 * long long or unsigned long long, which picks one of the four throw_size_mismatch overloads
 * exactly.
 */
#ifndef VELK_MATH_ERR_CHECK_SIZE_MATCH_HPP
#define VELK_MATH_ERR_CHECK_SIZE_MATCH_HPP

#include <type_traits>

namespace velk {
namespace math {
namespace internal {

// Text: function, ": ", expr_i, name_i, " (", i, ") and ", expr_j, name_j,
// " (", j, ") must match in size". Each size prints in its own type; the
// signed and unsigned widest types print every narrower one alike.
[[noreturn]] void throw_size_mismatch(const char* function, const char* expr_i,
                                      const char* name_i, long long i,
                                      const char* expr_j, const char* name_j,
                                      long long j);
// The mixed overloads let each size keep its own signedness in the text: a -1 prints as -1, not as
// a huge unsigned number.
[[noreturn]] void throw_size_mismatch(const char* function, const char* expr_i,
                                      const char* name_i, unsigned long long i,
                                      const char* expr_j, const char* name_j,
                                      long long j);
[[noreturn]] void throw_size_mismatch(const char* function, const char* expr_i,
                                      const char* name_i, long long i,
                                      const char* expr_j, const char* name_j,
                                      unsigned long long j);
[[noreturn]] void throw_size_mismatch(const char* function, const char* expr_i,
                                      const char* name_i, unsigned long long i,
                                      const char* expr_j, const char* name_j,
                                      unsigned long long j);

// An int passed unwidened would convert equally well to both widest types and make the overload
// call ambiguous.
template <typename T>
using widest_t = std::conditional_t<std::is_signed<T>::value, long long,
                                    unsigned long long>;

// Compares sizes of mixed signedness by value: a negative size never equals
// an unsigned one.
template <typename I, typename J>
constexpr bool sizes_equal(I i, J j) {
  // Decided at compile time, so the branches not taken are discarded for the given pair of types.
  if constexpr (std::is_signed<I>::value == std::is_signed<J>::value) {
    return i == j;
  } else if constexpr (std::is_signed<I>::value) {
    // The sign test must come before the cast: -1 cast to unsigned long long is
    // 18446744073709551615 and would equal an unsigned j of that value.
    return i >= 0 && static_cast<unsigned long long>(i) == j;
  } else {
    // The mirror case, with j as the signed size.
    return j >= 0 && static_cast<unsigned long long>(j) == i;
  }
}

}  // namespace internal

// Short form without descriptions: the empty expr arguments leave just the names before the sizes.
template <typename I, typename J>
inline void check_size_match(const char* function, const char* name_i, I i,
                             const char* name_j, J j) {
  if (!internal::sizes_equal(i, j))
    internal::throw_size_mismatch(function, "", name_i,
                                  static_cast<internal::widest_t<I>>(i), "",
                                  name_j,
                                  static_cast<internal::widest_t<J>>(j));
}

// expr_i and expr_j are put directly before the names, so each must end in its own space, as in
// "rows of ".
template <typename I, typename J>
inline void check_size_match(const char* function, const char* expr_i,
                             const char* name_i, I i, const char* expr_j,
                             const char* name_j, J j) {
  if (!internal::sizes_equal(i, j))
    internal::throw_size_mismatch(function, expr_i, name_i,
                                  static_cast<internal::widest_t<I>>(i),
                                  expr_j, name_j,
                                  static_cast<internal::widest_t<J>>(j));
}

}  // namespace math
}  // namespace velk

#endif
