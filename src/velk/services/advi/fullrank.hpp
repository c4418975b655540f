#ifndef VELK_SERVICES_ADVI_FULLRANK_HPP
#define VELK_SERVICES_ADVI_FULLRANK_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace experimental {
namespace advi {

// ADVI with the full-rank Gaussian family: a dense covariance L L^T,
// starting at the initial values with L the identity; a draw is
// mu + L eta for a standard normal eta. Otherwise the twin of meanfield
// (velk/services/advi/meanfield.hpp): the same arguments, output rows,
// trace, messages and result codes.
template <class Model>
int fullrank(Model& model, const io::var_context& init,
             unsigned int random_seed, unsigned int chain, double init_radius,
             int grad_samples, int elbo_samples, int max_iterations,
             double tol_rel_obj, double eta, bool adapt_engaged,
             int adapt_iterations, int eval_elbo, int output_samples,
             callbacks::interrupt& interrupt, callbacks::logger& logger,
             callbacks::writer& init_writer,
             callbacks::writer& parameter_writer,
             callbacks::writer& diagnostic_writer);

extern template int fullrank<model::model_base>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, int, int, double, double, bool, int, int, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&, callbacks::writer&);

}  // namespace advi
}  // namespace experimental
}  // namespace services
}  // namespace velk

#endif
