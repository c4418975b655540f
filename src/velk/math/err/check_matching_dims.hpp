/*
 * Compares the run-time shapes of two Eigen objects and, when they differ, passes both shapes to a
 * failure routine that composes the text and throws. Only rows() and cols() are asked for, so an
 * unevaluated expression can be passed without its elements being computed.
 */
#ifndef VELK_MATH_ERR_CHECK_MATCHING_DIMS_HPP
#define VELK_MATH_ERR_CHECK_MATCHING_DIMS_HPP

#include <Eigen/Core>

namespace velk {
namespace math {
namespace internal {
[[noreturn]] void throw_dims_mismatch(const char* function, const char* name1,
                                      long rows1, long cols1,
                                      const char* name2, long rows2,
                                      long cols2);
}

// Raises std::invalid_argument when the two rows or the two columns differ.
template <typename D1, typename D2>
inline void check_matching_dims(const char* function, const char* name1,
                                const Eigen::EigenBase<D1>& y1,
                                const char* name2,
                                const Eigen::EigenBase<D2>& y2) {
  // The shapes must agree, not just the element counts: 2x3 against 3x2 fails.
  if (y1.rows() != y2.rows() || y1.cols() != y2.cols())
    internal::throw_dims_mismatch(function, name1, y1.rows(), y1.cols(), name2,
                                  y2.rows(), y2.cols());
}

}  // namespace math
}  // namespace velk

#endif
