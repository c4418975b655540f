#ifndef VELK_MATH_ERR_ELEMENT_ERROR_HPP
#define VELK_MATH_ERR_ELEMENT_ERROR_HPP

#include <velk/math/prim/value_of.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <vector>

namespace velk {
namespace math {
namespace internal {

// Failure routines of the element tests. must_be is the closing word
// ("not nan", "finite", "positive"); the text ends ", but must be ", must_be,
// "!".
[[noreturn]] void throw_must_be(const char* function, const char* name,
                                double y, const char* must_be);
[[noreturn]] void throw_must_be(const char* function, const char* name, int y,
                                const char* must_be);
// Element i of a vector: name[i + 1].
[[noreturn]] void throw_must_be_at(const char* function, const char* name,
                                   std::size_t i, double y,
                                   const char* must_be);
// Element (r, c) of a matrix: name[r + 1, c + 1].
[[noreturn]] void throw_must_be_at(const char* function, const char* name,
                                   std::size_t r, std::size_t c, double y,
                                   const char* must_be);

// Scans a container (std::vector, or an Eigen vector or matrix) and reports
// the first element whose value fails ok: vectors from index 0, matrices row
// by row.
template <typename T, typename Ok>
inline void check_elements(const char* function, const char* name,
                           const std::vector<T>& y, const char* must_be,
                           Ok ok) {
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double v = value_of(y[i]);
    if (!ok(v)) throw_must_be_at(function, name, i, v, must_be);
  }
}

template <typename Derived, typename Ok>
inline void check_elements(const char* function, const char* name,
                           const Eigen::DenseBase<Derived>& y,
                           const char* must_be, Ok ok) {
  if (Derived::IsVectorAtCompileTime) {
    for (Eigen::Index i = 0; i < y.size(); ++i) {
      const double v = value_of(y.coeff(i));
      if (!ok(v)) throw_must_be_at(function, name, i, v, must_be);
    }
  } else {
    for (Eigen::Index r = 0; r < y.rows(); ++r)
      for (Eigen::Index c = 0; c < y.cols(); ++c) {
        const double v = value_of(y.coeff(r, c));
        if (!ok(v)) throw_must_be_at(function, name, r, c, v, must_be);
      }
  }
}

}  // namespace internal
}  // namespace math
}  // namespace velk

#endif
