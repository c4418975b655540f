#ifndef VELK_MCMC_WELFORD_COVAR_ESTIMATOR_HPP
#define VELK_MCMC_WELFORD_COVAR_ESTIMATOR_HPP

#include <Eigen/Core>

namespace velk {
namespace mcmc {

// Welford's running mean and sum of outer products of deviations, the
// matrix form of welford_var_estimator. Holds its own scratch so that
// adding a draw allocates nothing.
class welford_covar_estimator {
 public:
  explicit welford_covar_estimator(Eigen::Index n)
      : sample_count(0),
        mean(Eigen::VectorXd::Zero(n)),
        m2(Eigen::MatrixXd::Zero(n, n)),
        delta(Eigen::VectorXd::Zero(n)),
        centred(Eigen::VectorXd::Zero(n)) {}

  void reset() {
    sample_count = 0;
    mean.setZero();
    m2.setZero();
  }

  // m2 gains the outer product (q - new mean)(q - old mean)^T, column times
  // row; in exact arithmetic a symmetric rank-one term.
  void add_draw(const Eigen::VectorXd& q) {
    sample_count += 1;
    delta = q - mean;
    mean += delta / sample_count;
    centred = q - mean;
    m2.noalias() += centred * delta.transpose();
  }

  double num_samples() const { return sample_count; }
  const Eigen::VectorXd& sample_mean() const { return mean; }
  // The unbiased sample covariance; needs at least two draws.
  void sample_covariance(Eigen::MatrixXd& covar) const {
    covar = m2 / (sample_count - 1);
  }

 private:
  double sample_count;
  Eigen::VectorXd mean;
  Eigen::MatrixXd m2;
  Eigen::VectorXd delta;
  Eigen::VectorXd centred;
};

}  // namespace mcmc
}  // namespace velk

#endif
