#ifndef VELK_SERVICES_ADVI_MEANFIELD_HPP
#define VELK_SERVICES_ADVI_MEANFIELD_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace experimental {
namespace advi {

// ADVI with the mean-field Gaussian family: independent coordinates,
// starting at the initial values with unit standard deviations; a draw is
// mu + exp(omega) * eta for a standard normal eta.
//
// Logs the experimental banner, seeds the engine with (0, 1, random_seed,
// chain), finds initial values (with the Jacobian; gradient timing logged)
// and writes the header "lp__", "log_p__", "log_g__" and the constrained
// names (transformed parameters and generated quantities included) to
// parameter_writer. Then writes "iter,time_in_seconds,ELBO" as a text line
// to diagnostic_writer, adapts the step size when adapt_engaged (writing
// "Stepsize adaptation complete." and "eta = <eta>" to parameter_writer;
// the given eta serves only without adaptation), runs the stochastic
// gradient ascent (its ELBO rows to
// diagnostic_writer), and writes the mean row (0, 0, 0, the constrained
// mean) followed by output_samples draw rows (0, log_p, log_g, the
// constrained draw): log_p is the log density with every constant and the
// Jacobian, log_g = -|eta|^2 / 2.
//
// Returns 0 on success; 78 when no initial values are found; 70 when any
// later std::exception is raised (its message at error level; the rows
// written so far stay). A count below 1 among grad_samples, elbo_samples,
// eval_elbo and output_samples raises std::domain_error out of the call,
// after the header and before the diagnostic line. Messages go to logger
// only; interrupt is never called.
template <class Model>
int meanfield(Model& model, const io::var_context& init,
              unsigned int random_seed, unsigned int chain, double init_radius,
              int grad_samples, int elbo_samples, int max_iterations,
              double tol_rel_obj, double eta, bool adapt_engaged,
              int adapt_iterations, int eval_elbo, int output_samples,
              callbacks::interrupt& interrupt, callbacks::logger& logger,
              callbacks::writer& init_writer,
              callbacks::writer& parameter_writer,
              callbacks::writer& diagnostic_writer);

extern template int meanfield<model::model_base>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, int, int, double, double, bool, int, int, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&, callbacks::writer&);

}  // namespace advi
}  // namespace experimental
}  // namespace services
}  // namespace velk

#endif
