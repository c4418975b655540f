/*
 * Runs the dense BFGS optimizer by forwarding to quasi_newton_optimize with BFGSUpdate_HInv as the
 * update rule. The body is compiled here for model_base, with and without the Jacobian, and
 * callers link to those two instantiations.
 */
#include <velk/services/optimize/bfgs.hpp>

#include <velk/services/optimize/quasi_newton_optimize_impl.hpp>

namespace velk {
namespace services {
namespace optimize {

// The step size and the five tolerances are neighbouring doubles, so swapping two of them in the
// signature or the forwarded call still compiles; keep both orders aligned. The template arguments
// differ in order too: Model comes first here, while the shared function takes jacobian first and
// deduces Model.
template <typename Model, bool jacobian>
int bfgs(Model& model, const io::var_context& init, unsigned int random_seed,
         unsigned int chain, double init_radius, double init_alpha,
         double tol_obj, double tol_rel_obj, double tol_grad,
         double tol_rel_grad, double tol_param, int num_iterations,
         bool save_iterations, int refresh, callbacks::interrupt& interrupt,
         callbacks::logger& logger, callbacks::writer& init_writer,
         callbacks::writer& parameter_writer) {
  // The dense rule keeps no history; the size is ignored.
  return internal::quasi_newton_optimize<jacobian,
                                         optimization::BFGSUpdate_HInv<>>(
      model, init, random_seed, chain, init_radius, 0, init_alpha, tol_obj,
      tol_rel_obj, tol_grad, tol_rel_grad, tol_param, num_iterations,
      save_iterations, refresh, true, interrupt, logger, init_writer,
      parameter_writer);
}

template int bfgs<model::model_base, false>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, double, double, double, double, double, double, int, bool, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);
template int bfgs<model::model_base, true>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, double, double, double, double, double, double, int, bool, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);

}  // namespace optimize
}  // namespace services
}  // namespace velk
