#ifndef VELK_MCMC_ADAPT_DENSE_E_NUTS_HPP
#define VELK_MCMC_ADAPT_DENSE_E_NUTS_HPP

#include <cmath>
#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/mcmc/stepsize_covar_adapter.hpp>

namespace velk {
namespace mcmc {

// The No-U-Turn sampler over the dense metric with warm-up adaptation of
// the step size (dual averaging) and of the inverse metric (the
// covariance of the draws in each window). Not engaged, it is exactly
// dense_e_nuts.
template <class Model, class BaseRNG>
class adapt_dense_e_nuts : public dense_e_nuts<Model, BaseRNG>,
                           public stepsize_covar_adapter {
 public:
  adapt_dense_e_nuts(const Model& model, BaseRNG& rng)
      : dense_e_nuts<Model, BaseRNG>(model, rng),
        stepsize_covar_adapter(
            static_cast<Eigen::Index>(model.num_params_r())) {}

  // The draw is made before the adaptation step and returned unchanged. When
  // a window closes, the step size is searched afresh under the new metric
  // and the dual averaging restarts around ten times that step.
  sample transition(sample& init_sample, callbacks::logger& logger) override {
    sample s = dense_e_nuts<Model, BaseRNG>::transition(init_sample, logger);
    if (this->adapt_flag) {
      stepsize_adaptation_.learn_stepsize(this->nominal_stepsize,
                                          s.accept_stat());
      if (covar_adaptation_.learn_covariance(this->point.inv_metric,
                                             this->point.q)) {
        this->init_stepsize(logger);
        stepsize_adaptation_.set_mu(std::log(10 * this->nominal_stepsize));
        stepsize_adaptation_.restart();
      }
    }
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
