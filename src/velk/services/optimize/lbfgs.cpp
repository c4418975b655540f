/*
 * Binds the shared quasi-Newton procedure to the limited-memory update rule and compiles the
 * result for model_base, once with and once without the Jacobian term.
 */
#include <velk/services/optimize/lbfgs.hpp>

#include <velk/services/optimize/quasi_newton_optimize_impl.hpp>

namespace velk {
namespace services {
namespace optimize {

template <typename Model, bool jacobian>
int lbfgs(Model& model, const io::var_context& init, unsigned int random_seed,
          unsigned int chain, double init_radius, int history_size,
          double init_alpha, double tol_obj, double tol_rel_obj,
          double tol_grad, double tol_rel_grad, double tol_param,
          int num_iterations, bool save_iterations, int refresh,
          callbacks::interrupt& interrupt, callbacks::logger& logger,
          callbacks::writer& init_writer,
          callbacks::writer& parameter_writer) {
  // Only the update rule and the literal false are chosen here. The false is
  // catch_start_row_failure: an exception while writing the start row leaves the function instead
  // of becoming run_failed.
  return internal::quasi_newton_optimize<jacobian,
                                         optimization::LBFGSUpdate<>>(
      model, init, random_seed, chain, init_radius, history_size, init_alpha,
      tol_obj, tol_rel_obj, tol_grad, tol_rel_grad, tol_param, num_iterations,
      save_iterations, refresh, false, interrupt, logger, init_writer,
      parameter_writer);
}

// The template body is visible only in this source file, so callers that see the extern
// declarations in the header need these two definitions to link.
template int lbfgs<model::model_base, false>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, double, double, double, double, double, double, int, bool,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);
template int lbfgs<model::model_base, true>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, int, double, double, double, double, double, double, int, bool,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);

}  // namespace optimize
}  // namespace services
}  // namespace velk
