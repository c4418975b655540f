// The No-U-Turn sampler for the model interface and the chain's engine, over
// each Euclidean metric.
#include <velk/mcmc/base_nuts_impl.hpp>
#include <velk/mcmc/dense_e_metric.hpp>
#include <velk/mcmc/diag_e_metric.hpp>
#include <velk/mcmc/expl_leapfrog.hpp>
#include <velk/mcmc/unit_e_metric.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>

namespace velk {
namespace mcmc {

template class base_nuts<model::model_base, unit_e_metric, expl_leapfrog,
                         boost::random::mixmax>;
template class base_nuts<model::model_base, diag_e_metric, expl_leapfrog,
                         boost::random::mixmax>;
template class base_nuts<model::model_base, dense_e_metric, expl_leapfrog,
                         boost::random::mixmax>;

}  // namespace mcmc
}  // namespace velk
