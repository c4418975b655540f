#ifndef VELK_SERVICES_PSIS_PROFILE_LOGLIKELIHOOD_HPP
#define VELK_SERVICES_PSIS_PROFILE_LOGLIKELIHOOD_HPP

#include <Eigen/Core>

#include <cmath>

namespace velk {
namespace services {
namespace psis {
namespace internal {

// Profile log-likelihood of one observation of a generalized Pareto
// distribution in the parametrisation of Zhang and Stephens, at each grid
// value b of a: with k(b) = mean_i log1p(-b x_i) the profiled shape, the
// value is log(-b / k(b)) - k(b) - 1.
template <typename GridArray, typename DataArray>
Eigen::ArrayXd profile_loglikelihood(const GridArray& a, const DataArray& x) {
  const Eigen::Index m = a.size();
  const Eigen::Index n = x.size();
  Eigen::ArrayXd result(m);
  for (Eigen::Index j = 0; j < m; ++j) {
    const double b = a.coeff(j);
    double sum = 0;
    for (Eigen::Index i = 0; i < n; ++i) sum += std::log1p(-b * x.coeff(i));
    const double k = sum / static_cast<double>(n);
    result.coeffRef(j) = std::log(-b / k) - k - 1;
  }
  return result;
}

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk

#endif
