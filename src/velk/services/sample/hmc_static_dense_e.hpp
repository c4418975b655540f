#ifndef VELK_SERVICES_SAMPLE_HMC_STATIC_DENSE_E_HPP
#define VELK_SERVICES_SAMPLE_HMC_STATIC_DENSE_E_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace sample {

// One chain of static Hamiltonian Monte Carlo over the dense Euclidean metric,
// without adaptation: hmc_nuts_diag_e_adapt with the changes its header lists
// under "Static engine", "Dense metric" and "Without adaptation".
int hmc_static_dense_e(
    model::model_base& model, const io::var_context& init,
    const io::var_context& init_inv_metric, unsigned int random_seed,
    unsigned int chain, double init_radius, int num_warmup, int num_samples,
    int num_thin, bool save_warmup, int refresh, double stepsize,
    double stepsize_jitter, double int_time, callbacks::interrupt& interrupt,
    callbacks::logger& logger, callbacks::writer& init_writer,
    callbacks::writer& sample_writer, callbacks::writer& diagnostic_writer);

// The same from a unit inverse metric (the identity) of the model's size, as if
// init_inv_metric held it.
int hmc_static_dense_e(model::model_base& model, const io::var_context& init,
                       unsigned int random_seed, unsigned int chain,
                       double init_radius, int num_warmup, int num_samples,
                       int num_thin, bool save_warmup, int refresh,
                       double stepsize, double stepsize_jitter, double int_time,
                       callbacks::interrupt& interrupt,
                       callbacks::logger& logger,
                       callbacks::writer& init_writer,
                       callbacks::writer& sample_writer,
                       callbacks::writer& diagnostic_writer);

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
