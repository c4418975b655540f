#ifndef VELK_SERVICES_SAMPLE_HMC_STATIC_UNIT_E_ADAPT_HPP
#define VELK_SERVICES_SAMPLE_HMC_STATIC_UNIT_E_ADAPT_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace sample {

// One chain of static Hamiltonian Monte Carlo over the unit Euclidean metric,
// with warm-up adaptation of the step size (dual averaging).
//
// The engine is seeded with (random_seed, chain); the initial values are found
// with the Jacobian adjustment, their gradient timing logged, and written to
// init_writer. stepsize and int_time (together, both positive, or neither),
// then stepsize_jitter are given to the sampler; the adaptation shrinks towards
// log(10 stepsize) and takes delta, gamma, kappa and t0; a setting out of its
// range keeps the sampler's default.
//
// The chain writes its column headers, num_warmup warm-up iterations (their
// draws when save_warmup), the adaptation block (no adapted-metric record is
// produced), num_samples draws thinned by num_thin and the timing block to
// sample_writer, and the unconstrained values, momenta and gradients to
// diagnostic_writer.
//
// Returns 0 when the chain ran; 78 when no initial values are found (the
// message at error level, nothing written to sample_writer); 70 when an
// exception leaves the chain or the first step-size search fails (the message
// at error level; rows written so far stay).
int hmc_static_unit_e_adapt(
    model::model_base& model, const io::var_context& init,
    unsigned int random_seed, unsigned int chain, double init_radius,
    int num_warmup, int num_samples, int num_thin, bool save_warmup,
    int refresh, double stepsize, double stepsize_jitter, double int_time,
    double delta, double gamma, double kappa, double t0,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, callbacks::writer& sample_writer,
    callbacks::writer& diagnostic_writer);

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
