#ifndef VELK_MCMC_STEPSIZE_ADAPTATION_HPP
#define VELK_MCMC_STEPSIZE_ADAPTATION_HPP

#include <velk/mcmc/base_adaptation.hpp>

#include <cmath>

namespace velk {
namespace mcmc {

// Nesterov's primal-dual averaging of the log step size, tuned so that the
// mean acceptance statistic of the warm-up transitions approaches delta.
// Each update shrinks the iterate towards mu by the running average of
// (delta - acceptance); the weighted average of the iterates, with weights
// counter^-kappa, is the step size kept after warm-up.
//
// Holds only numbers. Setters ignore values outside their range and keep
// the previous one; the argument tree reports range errors to the user.
class stepsize_adaptation : public base_adaptation {
 public:
  stepsize_adaptation()
      : counter(0),
        error_average(0),
        log_step_average(0),
        mu(0.5),
        delta(0.5),
        gamma(0.05),
        kappa(0.75),
        t0(10) {}

  void set_mu(double m) { mu = m; }
  void set_delta(double d) {
    if (d > 0 && d < 1) delta = d;
  }
  void set_gamma(double g) {
    if (g > 0) gamma = g;
  }
  void set_kappa(double k) {
    if (k > 0) kappa = k;
  }
  void set_t0(double t) {
    if (t > 0) t0 = t;
  }

  double get_mu() const { return mu; }
  double get_delta() const { return delta; }
  double get_gamma() const { return gamma; }
  double get_kappa() const { return kappa; }
  double get_t0() const { return t0; }
  double get_counter() const { return counter; }
  double get_error_average() const { return error_average; }
  double get_log_step_average() const { return log_step_average; }

  void restart() override {
    counter = 0;
    error_average = 0;
    log_step_average = 0;
  }

  // One dual-averaging update from the acceptance statistic of the last
  // transition; step_size becomes the next iterate exp(x). A NaN statistic
  // is not guarded against: it makes every later iterate NaN.
  void learn_stepsize(double& step_size, double acceptance_statistic) {
    counter += 1;
    // Statistics above 1 (possible when the proposal gains energy) count as
    // certain acceptance; a NaN passes through the comparison unchanged.
    const double a = acceptance_statistic > 1 ? 1 : acceptance_statistic;
    // t0 damps the first updates, when the average rests on few terms.
    const double eta = 1.0 / (counter + t0);
    error_average = (1 - eta) * error_average + eta * (delta - a);
    const double x = mu - error_average * std::sqrt(counter) / gamma;
    const double w = std::pow(counter, -kappa);
    log_step_average = (1 - w) * log_step_average + w * x;
    step_size = std::exp(x);
  }

  // The step size kept after warm-up: exp of the weighted average of the
  // iterates. With no update since the last restart there is no average to
  // take (it would read exp(0) = 1 whatever the model), so the step size in
  // force stands: the one searched when a window closed on the last
  // warm-up iteration, or the initial one when there was no warm-up.
  void finalize_stepsize(double& step_size) const {
    if (counter > 0) step_size = std::exp(log_step_average);
  }

 protected:
  double counter;           // updates since the last restart
  double error_average;     // running mean of (delta - acceptance)
  double log_step_average;  // weighted mean of the log step-size iterates
  double mu;                // log step size the iterates shrink towards
  double delta;             // target acceptance statistic
  double gamma;             // scale of the shrinkage
  double kappa;             // decay exponent of the averaging weights
  double t0;                // iteration offset of the error average
};

}  // namespace mcmc
}  // namespace velk

#endif
