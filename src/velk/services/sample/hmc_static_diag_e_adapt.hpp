#ifndef VELK_SERVICES_SAMPLE_HMC_STATIC_DIAG_E_ADAPT_HPP
#define VELK_SERVICES_SAMPLE_HMC_STATIC_DIAG_E_ADAPT_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace sample {

// One chain of static Hamiltonian Monte Carlo over the diagonal Euclidean
// metric, with warm-up adaptation of the step size (dual averaging) and of the
// inverse metric (the variances of the draws in each window).
//
// The engine is seeded with (random_seed, chain); the initial values are found
// with the Jacobian adjustment, their gradient timing logged, and written to
// init_writer; "inv_metric" is read from init_inv_metric and checked. stepsize
// and int_time (together, both positive, or neither), then stepsize_jitter are
// given to the sampler; the adaptation shrinks towards log(10 stepsize) and
// takes delta, gamma, kappa and t0, and its window schedule is set from
// num_warmup, init_buffer, term_buffer and window, with a warning through
// logger when it does not fit; a setting out of its range keeps the sampler's
// default.
//
// The chain writes its column headers, num_warmup warm-up iterations (their
// draws when save_warmup), the adaptation block (no adapted-metric record is
// produced), num_samples draws thinned by num_thin and the timing block to
// sample_writer, and the unconstrained values, momenta and gradients to
// diagnostic_writer.
//
// Returns 0 when the chain ran; 78 when no initial values are found or the
// inverse metric is missing, misshapen or not positive definite (the message at
// error level, nothing written to sample_writer); 70 when an exception leaves
// the chain or the first step-size search fails (the message at error level;
// rows written so far stay).
int hmc_static_diag_e_adapt(
    model::model_base& model, const io::var_context& init,
    const io::var_context& init_inv_metric, unsigned int random_seed,
    unsigned int chain, double init_radius, int num_warmup, int num_samples,
    int num_thin, bool save_warmup, int refresh, double stepsize,
    double stepsize_jitter, double int_time, double delta, double gamma,
    double kappa, double t0, unsigned int init_buffer, unsigned int term_buffer,
    unsigned int window, callbacks::interrupt& interrupt,
    callbacks::logger& logger, callbacks::writer& init_writer,
    callbacks::writer& sample_writer, callbacks::writer& diagnostic_writer);

// The same from a unit inverse metric (all ones) of the model's size, as if
// init_inv_metric held it.
int hmc_static_diag_e_adapt(
    model::model_base& model, const io::var_context& init,
    unsigned int random_seed, unsigned int chain, double init_radius,
    int num_warmup, int num_samples, int num_thin, bool save_warmup,
    int refresh, double stepsize, double stepsize_jitter, double int_time,
    double delta, double gamma, double kappa, double t0,
    unsigned int init_buffer, unsigned int term_buffer, unsigned int window,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, callbacks::writer& sample_writer,
    callbacks::writer& diagnostic_writer);

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
