#ifndef VELK_SERVICES_SAMPLE_HMC_STATIC_UNIT_E_HPP
#define VELK_SERVICES_SAMPLE_HMC_STATIC_UNIT_E_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace sample {

// One chain of static Hamiltonian Monte Carlo over the unit Euclidean metric,
// without adaptation.
//
// The engine is seeded with (random_seed, chain); the initial values are found
// with the Jacobian adjustment, their gradient timing logged, and written to
// init_writer. stepsize and int_time (together, both positive, or neither),
// then stepsize_jitter are given to the sampler; a setting out of its range
// keeps the sampler's default.
//
// The chain writes its column headers, num_warmup warm-up iterations (their
// draws when save_warmup), the adaptation block with the step size and inverse
// metric as they stand, num_samples draws thinned by num_thin and the timing
// block to sample_writer, and the unconstrained values, momenta and gradients
// to diagnostic_writer.
//
// Returns 0 when the chain ran; 78 when no initial values are found (the
// message at error level, nothing written to sample_writer); 70 when an
// exception leaves the chain (the message at error level; rows written so far
// stay).
int hmc_static_unit_e(model::model_base& model, const io::var_context& init,
                      unsigned int random_seed, unsigned int chain,
                      double init_radius, int num_warmup, int num_samples,
                      int num_thin, bool save_warmup, int refresh,
                      double stepsize, double stepsize_jitter, double int_time,
                      callbacks::interrupt& interrupt,
                      callbacks::logger& logger, callbacks::writer& init_writer,
                      callbacks::writer& sample_writer,
                      callbacks::writer& diagnostic_writer);

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
