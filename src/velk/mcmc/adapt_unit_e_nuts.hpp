#ifndef VELK_MCMC_ADAPT_UNIT_E_NUTS_HPP
#define VELK_MCMC_ADAPT_UNIT_E_NUTS_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/mcmc/stepsize_adapter.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>

namespace velk {
namespace mcmc {

// The No-U-Turn sampler over the unit metric with warm-up adaptation of the
// step size by dual averaging. Not engaged, it is exactly unit_e_nuts.
template <class Model, class BaseRNG>
class adapt_unit_e_nuts : public unit_e_nuts<Model, BaseRNG>,
                          public stepsize_adapter {
 public:
  adapt_unit_e_nuts(const Model& model, BaseRNG& rng)
      : unit_e_nuts<Model, BaseRNG>(model, rng) {}

  // The draw is made before the step-size update and returned unchanged.
  sample transition(sample& init_sample, callbacks::logger& logger) override {
    sample s = unit_e_nuts<Model, BaseRNG>::transition(init_sample, logger);
    if (this->adapt_flag)
      stepsize_adaptation_.learn_stepsize(this->nominal_stepsize,
                                          s.accept_stat());
    return s;
  }

  // Sampling uses the averaged step size of the warm-up, not the last
  // iterate; with no update since the last restart, the step size in force.
  void disengage_adaptation() override {
    base_adapter::disengage_adaptation();
    stepsize_adaptation_.finalize_stepsize(this->nominal_stepsize);
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
