#ifndef VELK_MCMC_VAR_ADAPTATION_HPP
#define VELK_MCMC_VAR_ADAPTATION_HPP

#include <velk/mcmc/welford_var_estimator.hpp>
#include <velk/mcmc/windowed_adaptation.hpp>

#include <Eigen/Core>

namespace velk {
namespace mcmc {

// Diagonal metric adaptation: the variance of the draws of each closed
// window, shrunk towards 1e-3 with the weight of five pseudo-draws, becomes
// the inverse metric.
class var_adaptation : public windowed_adaptation {
 public:
  explicit var_adaptation(Eigen::Index n)
      : windowed_adaptation("variance"), variance_estimator(n) {}

  // Feeds q to the current window. When the window closes, overwrites var
  // with the regularised estimate and returns true; a window of at most one
  // draw keeps the previous var and only shrinks it. A non-finite estimate
  // raises std::runtime_error, leaving it in var and the schedule where it
  // was.
  bool learn_variance(Eigen::VectorXd& var, const Eigen::VectorXd& q) {
    if (in_window()) variance_estimator.add_draw(q);
    if (!window_end_reached()) {
      ++window_counter;
      return false;
    }
    advance_window();
    const double count = variance_estimator.num_samples();
    if (count > 1) variance_estimator.sample_variance(var);
    const double n = static_cast<double>(static_cast<long long>(count));
    var = (n / (n + 5.0)) * var.array() + 1e-3 * (5.0 / (n + 5.0));
    if (!var.allFinite()) throw_metric_overflow();
    variance_estimator.reset();
    ++window_counter;
    return true;
  }

 protected:
  welford_var_estimator variance_estimator;
};

}  // namespace mcmc
}  // namespace velk

#endif
