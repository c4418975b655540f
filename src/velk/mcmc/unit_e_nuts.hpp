#ifndef VELK_MCMC_UNIT_E_NUTS_HPP
#define VELK_MCMC_UNIT_E_NUTS_HPP

#include <velk/mcmc/base_nuts.hpp>
#include <velk/mcmc/expl_leapfrog.hpp>
#include <velk/mcmc/unit_e_metric.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>

namespace velk {
namespace mcmc {

// The No-U-Turn sampler over the unit Euclidean metric. Borrows the model and
// the chain's engine. Compiled once for model_base and the mixmax engine; other
// types need base_nuts_impl.hpp.
template <class Model, class BaseRNG>
class unit_e_nuts
    : public base_nuts<Model, unit_e_metric, expl_leapfrog, BaseRNG> {
 public:
  unit_e_nuts(const Model& model, BaseRNG& rng)
      : base_nuts<Model, unit_e_metric, expl_leapfrog, BaseRNG>(model, rng) {}
};

extern template class base_hmc<model::model_base, unit_e_metric, expl_leapfrog,
                               boost::random::mixmax>;
extern template class base_nuts<model::model_base, unit_e_metric, expl_leapfrog,
                                boost::random::mixmax>;

}  // namespace mcmc
}  // namespace velk

#endif
