#ifndef VELK_SERVICES_OPTIMIZE_LBFGS_HPP
#define VELK_SERVICES_OPTIMIZE_LBFGS_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace optimize {

// The mode of the log density (constants dropped; with the log-Jacobian of
// the constraining transforms when `jacobian`) by L-BFGS, keeping the
// newest history_size update pairs.
//
// Initial values come from util::initialize (without the Jacobian) with the
// chain engine of (random_seed, chain), which also serves every write_array.
// Logs "Initial log joint probability = lp", then with refresh > 0 a
// progress table: a header before the first step and before each step that
// is a multiple of refresh, a line after each step k with k + 1 a multiple
// of refresh and after every step that leaves a note or ends the run; text
// the model prints during a step is logged after that step's line.
// parameter_writer receives the header (lp__ and the constrained names with
// transformed parameters and generated quantities), then one row for the
// final point, or with save_iterations one for the start and one per step.
//
// Returns 0 when the minimizer ends normally (a convergence test or the
// iteration limit), 70 when it ends in error, when a std::exception is
// raised in the iteration loop or by write_array of the final row (no
// further row or closing message then), and 78 when no initial values are
// found (nothing written). A start point the objective cannot evaluate
// throws std::runtime_error "Error evaluating initial BFGS point.", and an
// exception while writing the start row passes through. Instantiated for
// model::model_base with either jacobian.
template <typename Model, bool jacobian = false>
int lbfgs(Model& model, const io::var_context& init, unsigned int random_seed,
          unsigned int chain, double init_radius, int history_size,
          double init_alpha, double tol_obj, double tol_rel_obj,
          double tol_grad, double tol_rel_grad, double tol_param,
          int num_iterations, bool save_iterations, int refresh,
          callbacks::interrupt& interrupt, callbacks::logger& logger,
          callbacks::writer& init_writer,
          callbacks::writer& parameter_writer);

extern template int lbfgs<model::model_base, false>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, double, double, double, double, double, double, int, bool,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);
extern template int lbfgs<model::model_base, true>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, double, double, double, double, double, double, int, bool,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);

}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
