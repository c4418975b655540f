/*
 * Instantiates the full-rank ELBO gradient for model_base and the mixmax generator, so that code
 * which includes just normal_fullrank.hpp can link against it.
 */
#include <velk/model/model_base.hpp>
#include <velk/variational/families/normal_fullrank_calc_grad_impl.hpp>

#include <boost/random/mixmax.hpp>

namespace velk {
namespace variational {

template void normal_fullrank::calc_grad<model::model_base,
                                         boost::random::mixmax>(
    normal_fullrank&, model::model_base&, Eigen::VectorXd&, int,
    boost::random::mixmax&, callbacks::logger&) const;

}  // namespace variational
}  // namespace velk
