#ifndef VELK_SERVICES_OPTIMIZE_BFGS_HPP
#define VELK_SERVICES_OPTIMIZE_BFGS_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace optimize {

// As lbfgs, with the dense BFGS inverse-Hessian update and so without a
// history size. One difference in failure handling: when write_array fails
// on the start row written with save_iterations, the message is logged at
// error level and the run ends with 70 instead of passing the exception
// out.
template <typename Model, bool jacobian = false>
int bfgs(Model& model, const io::var_context& init, unsigned int random_seed,
         unsigned int chain, double init_radius, double init_alpha,
         double tol_obj, double tol_rel_obj, double tol_grad,
         double tol_rel_grad, double tol_param, int num_iterations,
         bool save_iterations, int refresh, callbacks::interrupt& interrupt,
         callbacks::logger& logger, callbacks::writer& init_writer,
         callbacks::writer& parameter_writer);

extern template int bfgs<model::model_base, false>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, double, double, double, double, double, double, int, bool, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);
extern template int bfgs<model::model_base, true>(
    model::model_base&, const io::var_context&, unsigned int, unsigned int,
    double, double, double, double, double, double, double, int, bool, int,
    callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::writer&);

}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
