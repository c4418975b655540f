#ifndef VELK_MCMC_STEPSIZE_VAR_ADAPTER_HPP
#define VELK_MCMC_STEPSIZE_VAR_ADAPTER_HPP

#include <Eigen/Core>
#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/base_adapter.hpp>
#include <velk/mcmc/stepsize_adaptation.hpp>
#include <velk/mcmc/var_adaptation.hpp>

namespace velk {
namespace mcmc {

// Adapts the step size and, in windows, the diagonal inverse metric.
class stepsize_var_adapter : public base_adapter {
 public:
  explicit stepsize_var_adapter(Eigen::Index n) : var_adaptation_(n) {}

  stepsize_adaptation& get_stepsize_adaptation() {
    return stepsize_adaptation_;
  }
  const stepsize_adaptation& get_stepsize_adaptation() const {
    return stepsize_adaptation_;
  }
  var_adaptation& get_var_adaptation() { return var_adaptation_; }
  const var_adaptation& get_var_adaptation() const { return var_adaptation_; }

  // The window schedule. Taken in 64 bits so that a negative setting or one
  // of 2^32 or more reaches the schedule's range check (std::invalid_argument
  // naming the setting) instead of wrapping to a valid-looking value.
  void set_window_params(long long num_warmup, long long init_buffer,
                         long long term_buffer, long long window,
                         callbacks::logger& logger) {
    var_adaptation_.set_window_params(num_warmup, init_buffer, term_buffer,
                                      window, logger);
  }

 protected:
  stepsize_adaptation stepsize_adaptation_;
  var_adaptation var_adaptation_;
};

}  // namespace mcmc
}  // namespace velk

#endif
