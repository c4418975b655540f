#ifndef VELK_MCMC_WELFORD_VAR_ESTIMATOR_HPP
#define VELK_MCMC_WELFORD_VAR_ESTIMATOR_HPP

#include <Eigen/Core>

namespace velk {
namespace mcmc {

// Welford's running mean and sum of squared deviations per coordinate, one
// pass over the draws with no cancellation between large sums. Holds its
// own scratch so that adding a draw allocates nothing.
class welford_var_estimator {
 public:
  explicit welford_var_estimator(Eigen::Index n)
      : sample_count(0),
        mean(Eigen::VectorXd::Zero(n)),
        m2(Eigen::VectorXd::Zero(n)),
        delta(Eigen::VectorXd::Zero(n)) {}

  void reset() {
    sample_count = 0;
    mean.setZero();
    m2.setZero();
  }

  // m2 gains (q - new mean) * (q - old mean), which sums to the squared
  // deviations from the final mean.
  void add_draw(const Eigen::VectorXd& q) {
    sample_count += 1;
    delta = q - mean;
    mean += delta / sample_count;
    m2.array() += (q - mean).array() * delta.array();
  }

  double num_samples() const { return sample_count; }
  const Eigen::VectorXd& sample_mean() const { return mean; }
  // The unbiased sample variance; needs at least two draws.
  void sample_variance(Eigen::VectorXd& var) const {
    var = m2 / (sample_count - 1);
  }

 private:
  double sample_count;
  Eigen::VectorXd mean;
  Eigen::VectorXd m2;
  Eigen::VectorXd delta;
};

}  // namespace mcmc
}  // namespace velk

#endif
