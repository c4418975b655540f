/*
 * Selects the largest values in one pass, seeding a sorted buffer with the first c entries and
 * shifting larger arrivals into place.
 */
#include <velk/services/psis/largest_n_elements.hpp>

#include <algorithm>
#include <cmath>

namespace velk {
namespace services {
namespace psis {
namespace internal {

std::pair<Eigen::ArrayXd, index_array> largest_n_elements(
    const Eigen::ArrayXd& x, long c) {
  Eigen::ArrayXd buffer = x.head(c);
  index_array positions(c);
  for (long i = 0; i < c; ++i) positions.coeffRef(i) = i;
  // Without this return, the loop would read begin[0] of an empty buffer.
  if (c == 0) return {std::move(buffer), std::move(positions)};
  dual_sort(buffer, positions);

  double* const begin = buffer.data();
  std::int64_t* const pos = positions.data();
  for (Eigen::Index i = c; i < x.size(); ++i) {
    const double xi = x.coeff(i);
    if (std::isnan(xi)) continue;
    if (!(xi >= begin[0]) && !std::isnan(begin[0])) continue;
    // f: the last entry smaller than xi, or 0 when none is.
    const double* first_not_less
        = std::lower_bound(begin, begin + c, xi, nan_first_less);
    // With buffer 2, 5, 7 and xi = 6, the first entry not less is at index 2, so f = 1: the 5
    // moves down over the 2 and the 6 takes its slot, giving 5, 6, 7.
    const long f = std::max<long>(first_not_less - begin - 1, 0);
    for (long j = 0; j < f; ++j) {
      begin[j] = begin[j + 1];
      pos[j] = pos[j + 1];
    }
    begin[f] = xi;
    pos[f] = i;
  }
  return {std::move(buffer), std::move(positions)};
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk
