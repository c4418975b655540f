#ifndef VELK_MCMC_COVAR_ADAPTATION_HPP
#define VELK_MCMC_COVAR_ADAPTATION_HPP

#include <velk/mcmc/welford_covar_estimator.hpp>
#include <velk/mcmc/windowed_adaptation.hpp>

#include <Eigen/Core>

namespace velk {
namespace mcmc {

// Dense metric adaptation: the covariance of the draws of each closed
// window, shrunk towards 1e-3 times the identity with the weight of five
// pseudo-draws, becomes the inverse metric. Off-diagonal elements are only
// scaled, never shifted.
class covar_adaptation : public windowed_adaptation {
 public:
  explicit covar_adaptation(Eigen::Index n)
      : windowed_adaptation("covariance"), covariance_estimator(n) {}

  // As var_adaptation::learn_variance, for the whole matrix.
  bool learn_covariance(Eigen::MatrixXd& covar, const Eigen::VectorXd& q) {
    if (in_window()) covariance_estimator.add_draw(q);
    if (!window_end_reached()) {
      ++window_counter;
      return false;
    }
    advance_window();
    const double count = covariance_estimator.num_samples();
    if (count > 1) covariance_estimator.sample_covariance(covar);
    const double n = static_cast<double>(static_cast<long long>(count));
    covar *= n / (n + 5.0);
    covar.diagonal().array() += 1e-3 * (5.0 / (n + 5.0));
    if (!covar.allFinite()) throw_metric_overflow();
    covariance_estimator.reset();
    ++window_counter;
    return true;
  }

 protected:
  welford_covar_estimator covariance_estimator;
};

}  // namespace mcmc
}  // namespace velk

#endif
