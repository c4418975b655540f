#ifndef VELK_MCMC_STEPSIZE_COVAR_ADAPTER_HPP
#define VELK_MCMC_STEPSIZE_COVAR_ADAPTER_HPP

#include <Eigen/Core>
#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/base_adapter.hpp>
#include <velk/mcmc/covar_adaptation.hpp>
#include <velk/mcmc/stepsize_adaptation.hpp>

namespace velk {
namespace mcmc {

// Adapts the step size and, in windows, the dense inverse metric.
class stepsize_covar_adapter : public base_adapter {
 public:
  explicit stepsize_covar_adapter(Eigen::Index n) : covar_adaptation_(n) {}

  stepsize_adaptation& get_stepsize_adaptation() {
    return stepsize_adaptation_;
  }
  const stepsize_adaptation& get_stepsize_adaptation() const {
    return stepsize_adaptation_;
  }
  covar_adaptation& get_covar_adaptation() { return covar_adaptation_; }
  const covar_adaptation& get_covar_adaptation() const {
    return covar_adaptation_;
  }

  // The window schedule. Taken in 64 bits so that a negative setting or one
  // of 2^32 or more reaches the schedule's range check (std::invalid_argument
  // naming the setting) instead of wrapping to a valid-looking value.
  void set_window_params(long long num_warmup, long long init_buffer,
                         long long term_buffer, long long window,
                         callbacks::logger& logger) {
    covar_adaptation_.set_window_params(num_warmup, init_buffer, term_buffer,
                                        window, logger);
  }

 protected:
  stepsize_adaptation stepsize_adaptation_;
  covar_adaptation covar_adaptation_;
};

}  // namespace mcmc
}  // namespace velk

#endif
