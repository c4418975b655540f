#ifndef VELK_SERVICES_PSIS_DUAL_SORT_HPP
#define VELK_SERVICES_PSIS_DUAL_SORT_HPP

#include <Eigen/Core>

#include <cmath>
#include <cstdint>

namespace velk {
namespace services {
namespace psis {
namespace internal {

using index_array = Eigen::Array<std::int64_t, Eigen::Dynamic, 1>;

// Strict weak order on doubles with every NaN below every number, so that a
// NaN never breaks the sorted invariant of a selection buffer and is the
// first value a larger one pushes out.
inline bool nan_first_less(double a, double b) {
  return std::isnan(a) ? !std::isnan(b) : a < b;
}

// Sorts values ascending and permutes positions alongside. The order of
// equal values is not defined (unstable sort).
void dual_sort(Eigen::ArrayXd& values, index_array& positions);

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk

#endif
