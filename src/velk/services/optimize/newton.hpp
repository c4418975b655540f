#ifndef VELK_SERVICES_OPTIMIZE_NEWTON_HPP
#define VELK_SERVICES_OPTIMIZE_NEWTON_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace optimize {

// The mode of the log density by damped Newton steps (constants dropped;
// with the log-Jacobian when `jacobian`), until a step improves the log
// density by no more than 1e-8 or num_iterations steps are taken.
//
// Initial values come from util::initialize (without the Jacobian) with the
// chain engine of (random_seed, chain), which also serves every write_array.
// The initial log density keeps the model's constants (the first
// "Improved by" and the start row's lp__ show that flavour); a domain error
// there is reported as a rejected proposal and the start goes on at
// -infinity. Logs one "Iteration" line per step. parameter_writer receives
// the header (lp__ and the constrained names with transformed parameters
// and generated quantities), then one row for the final point, or with
// save_iterations one for the start and one per step.
//
// Returns 0 when the iterations ran and 78 when no initial values are found
// (nothing written). Every later failure passes out as an exception: a
// Newton step from a point whose log density is not above -1e100, an
// evaluation error of the step, the interrupt, write_array or the writers.
// Instantiated for model::model_base with either jacobian.
template <typename Model, bool jacobian = false>
int newton(Model& model, const io::var_context& init,
           unsigned int random_seed, unsigned int chain, double init_radius,
           int num_iterations, bool save_iterations,
           callbacks::interrupt& interrupt, callbacks::logger& logger,
           callbacks::writer& init_writer,
           callbacks::writer& parameter_writer);

extern template int newton<model::model_base, false>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, bool, callbacks::interrupt&, callbacks::logger&,
    callbacks::writer&, callbacks::writer&);
extern template int newton<model::model_base, true>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, bool, callbacks::interrupt&, callbacks::logger&,
    callbacks::writer&, callbacks::writer&);

}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
