#ifndef VELK_MCMC_SAMPLE_HPP
#define VELK_MCMC_SAMPLE_HPP

#include <Eigen/Core>

namespace velk {
namespace mcmc {

// One draw of a chain: the unconstrained parameter values, the log density
// the sampler reports for them and the transition's acceptance statistic.
// Owns its copy of the values; copied freely.
class sample {
 public:
  sample(const Eigen::VectorXd& params, double log_density, double accept_stat)
      : params_(params), log_density_(log_density), accept_stat_(accept_stat) {}

  virtual ~sample() = default;
  sample(const sample&) = default;
  sample(sample&&) = default;
  sample& operator=(const sample&) = default;
  sample& operator=(sample&&) = default;

  const Eigen::VectorXd& params() const { return params_; }
  double log_density() const { return log_density_; }
  double accept_stat() const { return accept_stat_; }

 private:
  Eigen::VectorXd params_;
  double log_density_;
  double accept_stat_;
};

}  // namespace mcmc
}  // namespace velk

#endif
