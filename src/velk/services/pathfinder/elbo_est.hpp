#ifndef VELK_SERVICES_PATHFINDER_ELBO_EST_HPP
#define VELK_SERVICES_PATHFINDER_ELBO_EST_HPP

#include <Eigen/Core>

#include <cstddef>
#include <limits>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// One Monte-Carlo ELBO estimate of an approximation with the draws it was
// made from. Owns its matrices; default-built it holds no draws, elbo
// negative infinity and no evaluations.
struct elbo_est_t {
  // Mean of log_ratios, or negative infinity when no ELBO was asked for.
  double elbo{-std::numeric_limits<double>::infinity()};
  // Model log-density evaluations made for this record, failed ones too.
  std::size_t eval_count{0};
  Eigen::MatrixXd approx_draws;  // n x k, one draw per column
  // Row j: log density of the approximation, then of the model, at draw j.
  Eigen::Array<double, Eigen::Dynamic, 2> log_densities;
  Eigen::ArrayXd log_ratios;  // model minus approximation, per draw
};

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
