#ifndef VELK_MCMC_ADAPT_DIAG_E_STATIC_HMC_HPP
#define VELK_MCMC_ADAPT_DIAG_E_STATIC_HMC_HPP

#include <cmath>
#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/mcmc/stepsize_var_adapter.hpp>

namespace velk {
namespace mcmc {

// Static HMC over the diagonal metric with warm-up adaptation of the step
// size (dual averaging, the step count following every new step size) and
// of the inverse metric (the variances of the draws in each window). Not
// engaged, it is exactly diag_e_static_hmc.
template <class Model, class BaseRNG>
class adapt_diag_e_static_hmc : public diag_e_static_hmc<Model, BaseRNG>,
                                public stepsize_var_adapter {
 public:
  adapt_diag_e_static_hmc(const Model& model, BaseRNG& rng)
      : diag_e_static_hmc<Model, BaseRNG>(model, rng),
        stepsize_var_adapter(static_cast<Eigen::Index>(model.num_params_r())) {}

  // The draw is made before the adaptation step and returned unchanged. When
  // a window closes, the step size is searched afresh under the new metric
  // and the dual averaging restarts around ten times that step.
  sample transition(sample& init_sample, callbacks::logger& logger) override {
    sample s =
        diag_e_static_hmc<Model, BaseRNG>::transition(init_sample, logger);
    if (this->adapt_flag) {
      stepsize_adaptation_.learn_stepsize(this->nominal_stepsize,
                                          s.accept_stat());
      this->update_num_steps();
      if (var_adaptation_.learn_variance(this->point.inv_metric,
                                         this->point.q)) {
        this->init_stepsize(logger);
        this->update_num_steps();
        stepsize_adaptation_.set_mu(std::log(10 * this->nominal_stepsize));
        stepsize_adaptation_.restart();
      }
    }
    return s;
  }

  // Sampling uses the averaged step size of the warm-up; with no update
  // since the last restart, the step size in force. It is written without
  // update_num_steps: the step count stays that of the last warm-up
  // transition.
  void disengage_adaptation() override {
    base_adapter::disengage_adaptation();
    stepsize_adaptation_.finalize_stepsize(this->nominal_stepsize);
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
