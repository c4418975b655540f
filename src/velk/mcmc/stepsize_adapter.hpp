#ifndef VELK_MCMC_STEPSIZE_ADAPTER_HPP
#define VELK_MCMC_STEPSIZE_ADAPTER_HPP

#include <velk/mcmc/base_adapter.hpp>
#include <velk/mcmc/stepsize_adaptation.hpp>

namespace velk {
namespace mcmc {

// Adapts the step size alone (the unit metric has nothing else to learn).
class stepsize_adapter : public base_adapter {
 public:
  stepsize_adaptation& get_stepsize_adaptation() {
    return stepsize_adaptation_;
  }
  const stepsize_adaptation& get_stepsize_adaptation() const {
    return stepsize_adaptation_;
  }

 protected:
  stepsize_adaptation stepsize_adaptation_;
};

}  // namespace mcmc
}  // namespace velk

#endif
