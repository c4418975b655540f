#ifndef VELK_SERVICES_LAPLACE_LAPLACE_SAMPLE_HPP
#define VELK_SERVICES_LAPLACE_LAPLACE_SAMPLE_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/model/model_base.hpp>

#include <Eigen/Core>

namespace velk {
namespace services {
namespace internal {

// Draws from the normal approximation N(mode, (-H)^-1) of the posterior on
// the unconstrained scale, H the Hessian of the log density at the mode
// (constants dropped; with the log-Jacobian when `jacobian`), by central
// differences of reverse-mode gradients.
//
// Writes the header (log_p__, log_q__, then the constrained names with
// transformed parameters and generated quantities) to sample_writer, one
// record {lp_mode, gradient, Hessian} to diagnostic_writer, then one row
// per draw: the log density at the draw (NaN unless calculate_lp), the
// approximation's unnormalised log density -z'z/2, and write_array of the
// draw. The engine is the chain engine of (random_seed, stream 0). With
// refresh > 0, set-up steps, "iteration: i" every refresh draws and the
// model's printed text go to logger at info; otherwise nothing is logged.
//
// Throws std::domain_error for draws < 1, a mode of the wrong length
// (before anything is written) and a Hessian that is not negative definite
// (after the diagnostic record, before any draw); model errors pass
// through unchanged. The tape is left as it was found.
template <bool jacobian, typename Model>
void laplace_sample(const Model& model, const Eigen::VectorXd& mode,
                    int draws, bool calculate_lp, unsigned int random_seed,
                    int refresh, callbacks::interrupt& interrupt,
                    callbacks::logger& logger,
                    callbacks::writer& sample_writer,
                    callbacks::structured_writer& diagnostic_writer);

extern template void laplace_sample<false, model::model_base>(
    const model::model_base&, const Eigen::VectorXd&, int, bool, unsigned int,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::structured_writer&);
extern template void laplace_sample<true, model::model_base>(
    const model::model_base&, const Eigen::VectorXd&, int, bool, unsigned int,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::structured_writer&);

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
