/*
 * Sorts values and positions together by packing them into pairs, ordering the pairs by value
 * alone, and writing both arrays back.
 */
#include <velk/services/psis/dual_sort.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace velk {
namespace services {
namespace psis {
namespace internal {

void dual_sort(Eigen::ArrayXd& values, index_array& positions) {
  const Eigen::Index n = values.size();
  // positions must hold at least as many entries as values, since the loops index both by the size
  // of values.
  std::vector<std::pair<double, std::int64_t>> pairs(n);
  for (Eigen::Index i = 0; i < n; ++i)
    pairs[i] = {values.coeff(i), positions.coeff(i)};
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return nan_first_less(a.first, b.first);
  });
  for (Eigen::Index i = 0; i < n; ++i) {
    values.coeffRef(i) = pairs[i].first;
    positions.coeffRef(i) = pairs[i].second;
  }
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk
