#ifndef VELK_MCMC_UNIT_E_POINT_HPP
#define VELK_MCMC_UNIT_E_POINT_HPP

#include <velk/mcmc/ps_point.hpp>

namespace velk {
namespace mcmc {

// The point of the unit metric. Its inverse metric, all ones, is never read
// by the metric; the adapted-metric record reports it.
class unit_e_point : public ps_point {
 public:
  using inv_metric_type = Eigen::VectorXd;

  explicit unit_e_point(Eigen::Index n)
      : ps_point(n), inv_metric(Eigen::VectorXd::Ones(n)) {}

  inv_metric_type inv_metric;

  void write_metric(callbacks::writer& writer) override {
    writer("No free parameters for unit metric");
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
