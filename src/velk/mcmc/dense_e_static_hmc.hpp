#ifndef VELK_MCMC_DENSE_E_STATIC_HMC_HPP
#define VELK_MCMC_DENSE_E_STATIC_HMC_HPP

#include <velk/mcmc/base_static_hmc.hpp>
#include <velk/mcmc/dense_e_metric.hpp>
#include <velk/mcmc/expl_leapfrog.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>

namespace velk {
namespace mcmc {

// The static HMC sampler over the dense Euclidean metric. Borrows the model and
// the chain's engine. Compiled once for model_base and the mixmax engine; other
// types need base_static_hmc_impl.hpp.
template <class Model, class BaseRNG>
class dense_e_static_hmc
    : public base_static_hmc<Model, dense_e_metric, expl_leapfrog, BaseRNG> {
 public:
  dense_e_static_hmc(const Model& model, BaseRNG& rng)
      : base_static_hmc<Model, dense_e_metric, expl_leapfrog, BaseRNG>(model,
                                                                       rng) {}
};

extern template class base_hmc<model::model_base, dense_e_metric, expl_leapfrog,
                               boost::random::mixmax>;
extern template class base_static_hmc<model::model_base, dense_e_metric,
                                      expl_leapfrog, boost::random::mixmax>;

}  // namespace mcmc
}  // namespace velk

#endif
