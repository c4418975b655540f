#ifndef VELK_MCMC_FIXED_PARAM_SAMPLER_HPP
#define VELK_MCMC_FIXED_PARAM_SAMPLER_HPP

#include <velk/mcmc/base_mcmc.hpp>

namespace velk {
namespace mcmc {

// Keeps the parameters where they are, so that from draw to draw only the
// model's generated quantities change. Holds no state.
class fixed_param_sampler : public base_mcmc {
 public:
  sample transition(sample& init_sample,
                    callbacks::logger& /*logger*/) override {
    return init_sample;
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
