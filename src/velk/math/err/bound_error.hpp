#ifndef VELK_MATH_ERR_BOUND_ERROR_HPP
#define VELK_MATH_ERR_BOUND_ERROR_HPP

#include <cstddef>

namespace velk {
namespace math {
namespace internal {

// Failure routines of the comparison checks. Text: function, ": ", name,
// " is ", y, relation, bound with six decimals. The value prints in its own
// type.
[[noreturn]] void throw_bound_error(const char* function, const char* name,
                                    double y, const char* relation,
                                    double bound);
[[noreturn]] void throw_bound_error(const char* function, const char* name,
                                    int y, const char* relation, double bound);
[[noreturn]] void throw_bound_error(const char* function, const char* name,
                                    long y, const char* relation,
                                    double bound);
[[noreturn]] void throw_bound_error(const char* function, const char* name,
                                    unsigned long y, const char* relation,
                                    double bound);

// Element y[j][k][m] of a three-level array, labelled name[j+1, k+1][m+1].
[[noreturn]] void throw_nested_bound_error(const char* function,
                                           const char* name, std::size_t j,
                                           std::size_t k, std::size_t m,
                                           double y, const char* relation,
                                           double bound);

// Scans y[j][k][m] in that order and reports the first element for which
// ok(element) is false.
template <typename T, typename Ok>
inline void check_nested_bound(const char* function, const char* name,
                               const T& y, const char* relation, double bound,
                               Ok ok) {
  for (std::size_t j = 0; j < y.size(); ++j)
    for (std::size_t k = 0; k < y[j].size(); ++k)
      for (std::size_t m = 0; m < y[j][k].size(); ++m)
        if (!ok(y[j][k][m]))
          throw_nested_bound_error(function, name, j, k, m,
                                   static_cast<double>(y[j][k][m]), relation,
                                   bound);
}

constexpr const char* relation_ge = ", but must be greater than or equal to ";
constexpr const char* relation_lt = ", but must be less than ";
constexpr const char* relation_le = ", but must be less than or equal to ";

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
