#ifndef VELK_MCMC_BASE_MCMC_HPP
#define VELK_MCMC_BASE_MCMC_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/sample.hpp>

#include <string>
#include <vector>

namespace velk {
namespace mcmc {

// The interface every sampler is driven through: one transition per
// iteration, plus the sampler's own output columns, diagnostic columns and
// adapted state. The name and value operations only append to the caller's
// vectors (which already hold "lp__" and "accept_stat__" or their values),
// values in the order of their names; the defaults append nothing.
class base_mcmc {
 public:
  virtual ~base_mcmc() {}

  // The next draw from the current one.
  virtual sample transition(sample& init_sample, callbacks::logger& logger) = 0;

  virtual void get_sampler_param_names(std::vector<std::string>& /*names*/) {}

  // The values of those columns for the latest transition.
  virtual void get_sampler_params(std::vector<double>& /*values*/) {}

  virtual void write_sampler_state(callbacks::writer& /*writer*/) {}

  virtual void get_sampler_diagnostic_names(
      const std::vector<std::string>& /*model_names*/,
      std::vector<std::string>& /*names*/) {}

  virtual void get_sampler_diagnostics(std::vector<double>& /*values*/) {}
};

}  // namespace mcmc
}  // namespace velk

#endif
