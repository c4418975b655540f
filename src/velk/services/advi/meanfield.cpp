/*
 * Runs variational inference with independent Gaussian coordinates by handing its arguments, all
 * but interrupt, to the shared run_advi body with normal_meanfield as the family. The template
 * body lives here and is instantiated for model_base, matching the extern declaration in the
 * header, so callers link to this instantiation without including the implementation headers.
 */
#include <velk/services/advi/meanfield.hpp>

#include <velk/services/advi/run_advi_impl.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

namespace velk {
namespace services {
namespace experimental {
namespace advi {

template <class Model>
int meanfield(Model& model, const io::var_context& init,
              unsigned int random_seed, unsigned int chain, double init_radius,
              int grad_samples, int elbo_samples, int max_iterations,
              double tol_rel_obj, double eta, bool adapt_engaged,
              int adapt_iterations, int eval_elbo, int output_samples,
              callbacks::interrupt& /*interrupt*/, callbacks::logger& logger,
              callbacks::writer& init_writer,
              callbacks::writer& parameter_writer,
              callbacks::writer& diagnostic_writer) {
  // Only the family is named; Model is deduced from model. The result code, and any exception
  // run_advi lets out, reach the caller unchanged.
  return internal::run_advi<variational::normal_meanfield>(
      model, init, random_seed, chain, init_radius, grad_samples, elbo_samples,
      max_iterations, tol_rel_obj, eta, adapt_engaged, adapt_iterations,
      eval_elbo, output_samples, logger, init_writer, parameter_writer,
      diagnostic_writer);
}

template int meanfield<model::model_base>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, int, int, double, double, bool, int, int, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&, callbacks::writer&);

}  // namespace advi
}  // namespace experimental
}  // namespace services
}  // namespace velk
