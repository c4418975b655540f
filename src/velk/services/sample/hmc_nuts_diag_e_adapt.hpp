#ifndef VELK_SERVICES_SAMPLE_HMC_NUTS_DIAG_E_ADAPT_HPP
#define VELK_SERVICES_SAMPLE_HMC_NUTS_DIAG_E_ADAPT_HPP

#include <cstddef>
#include <memory>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/sample/chain_io.hpp>
#include <velk/services/sample/hmc_settings.hpp>
#include <velk/services/util/create_unit_e_diag_inv_metric.hpp>

namespace velk {
namespace services {

namespace internal {

// The chains of hmc_nuts_diag_e_adapt as gathered by the overloads below.
int hmc_nuts_diag_e_adapt_chains(
    model::model_base& model, std::size_t num_chains, const chain_io& io,
    unsigned int random_seed, unsigned int first_chain_id, double init_radius,
    const hmc_settings& settings, callbacks::interrupt& interrupt,
    callbacks::logger& logger);

}  // namespace internal

namespace sample {

// The twelve Hamiltonian sampling services, hmc_<engine>_<metric>_e and
// hmc_<engine>_<metric>_e_adapt, share one description, given here for the
// most general of them: the No-U-Turn engine over the diagonal Euclidean
// metric, with adaptation. Each of the others names its engine, metric and
// adaptation, and differs from this one only as follows.
// - Dense metric: "inv_metric" is a positive-definite matrix, adapted to the
//   covariance of the draws in each window; the unit one is the identity.
// - Unit metric: no init_inv_metric (nor a second form without it) and no
//   window schedule (init_buffer, term_buffer, window); only the step size
//   adapts; 78 only when no initial values are found.
// - Static engine: int_time in place of max_depth, given to the sampler with
//   stepsize (together, both positive, or neither) before stepsize_jitter;
//   no metric_writer and no adapted-metric record; one chain only.
// - Without adaptation: no delta, gamma, kappa, t0, window schedule or
//   metric_writer; the adaptation block holds the step size and inverse
//   metric as they stand; with no step-size search, 70 only when an
//   exception leaves the chain.
//
// One chain of the No-U-Turn sampler over the diagonal Euclidean metric, with
// warm-up adaptation of the step size (dual averaging) and of the inverse
// metric (the variances of the draws in each window).
//
// The engine is seeded with (random_seed, chain); the initial values are found
// with the Jacobian adjustment, their gradient timing logged, and written to
// init_writer; "inv_metric" is read from init_inv_metric and checked. stepsize,
// stepsize_jitter and max_depth are given to the sampler; the adaptation
// shrinks towards log(10 stepsize) and takes delta, gamma, kappa and t0, and
// its window schedule is set from num_warmup, init_buffer, term_buffer and
// window, with a warning through logger when it does not fit; a setting out of
// its range keeps the sampler's default.
//
// The chain writes its column headers, num_warmup warm-up iterations (their
// draws when save_warmup), the adaptation block, the adapted step size and
// inverse metric as one record to metric_writer, num_samples draws thinned by
// num_thin and the timing block to sample_writer, and the unconstrained values,
// momenta and gradients to diagnostic_writer.
//
// Returns 0 when the chain ran; 78 when no initial values are found or the
// inverse metric is missing, misshapen or not positive definite (the message at
// error level, nothing written to sample_writer); 70 when an exception leaves
// the chain or the first step-size search fails (the message at error level;
// rows written so far stay).
int hmc_nuts_diag_e_adapt(
    model::model_base& model, const io::var_context& init,
    const io::var_context& init_inv_metric, unsigned int random_seed,
    unsigned int chain, double init_radius, int num_warmup, int num_samples,
    int num_thin, bool save_warmup, int refresh, double stepsize,
    double stepsize_jitter, int max_depth, double delta, double gamma,
    double kappa, double t0, unsigned int init_buffer, unsigned int term_buffer,
    unsigned int window, callbacks::interrupt& interrupt,
    callbacks::logger& logger, callbacks::writer& init_writer,
    callbacks::writer& sample_writer, callbacks::writer& diagnostic_writer,
    callbacks::structured_writer& metric_writer);

// num_chains chains of the above, chain i with id first_chain_id + i, its
// engine seeded with (random_seed, first_chain_id + i) and element i of every
// vector; progress lines name the chain. Every chain is set up on the calling
// thread in order before any runs; then the chains run as the tasks of one
// parallel loop. The inverse-metric contexts are held by std::shared_ptr or
// std::unique_ptr.
//
// One chain is exactly the single-chain service with chain id first_chain_id;
// no chain does nothing and returns 0. Returns 78, before any chain runs, when
// setting up a chain fails; otherwise 70 when any chain failed (each failure
// logged as it happens, the other chains still run to their end), else 0.
// Vectors shorter than num_chains, or an empty context pointer, raise
// std::invalid_argument before anything is done.
template <class MetricContext, class InitWriter, class SampleWriter,
          class DiagnosticWriter, class MetricWriter>
int hmc_nuts_diag_e_adapt(
    model::model_base& model, std::size_t num_chains,
    const std::vector<std::shared_ptr<io::var_context>>& init,
    const std::vector<MetricContext>& init_inv_metric, unsigned int random_seed,
    unsigned int first_chain_id, double init_radius, int num_warmup,
    int num_samples, int num_thin, bool save_warmup, int refresh,
    double stepsize, double stepsize_jitter, int max_depth, double delta,
    double gamma, double kappa, double t0, unsigned int init_buffer,
    unsigned int term_buffer, unsigned int window,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    std::vector<InitWriter>& init_writer,
    std::vector<SampleWriter>& sample_writer,
    std::vector<DiagnosticWriter>& diagnostic_writer,
    std::vector<MetricWriter>& metric_writer) {
  internal::chain_io io = internal::borrow_chain_io(
      num_chains, init, init_writer, sample_writer, diagnostic_writer);
  io.inv_metric = internal::borrow_contexts("inverse-metric contexts",
                                            num_chains, init_inv_metric);
  io.metric_writer = internal::borrow_writers<callbacks::structured_writer>(
      "metric writers", num_chains, metric_writer);
  internal::hmc_settings settings(num_warmup, num_samples, num_thin,
                                  save_warmup, refresh, stepsize,
                                  stepsize_jitter);
  settings.max_depth = max_depth;
  settings.with_adaptation(delta, gamma, kappa, t0);
  settings.with_windows(init_buffer, term_buffer, window);
  return internal::hmc_nuts_diag_e_adapt_chains(
      model, num_chains, io, random_seed, first_chain_id, init_radius, settings,
      interrupt, logger);
}

// The same from unit inverse metrics (all ones) of the model's size, one
// context per chain.
template <class InitWriter, class SampleWriter, class DiagnosticWriter,
          class MetricWriter>
int hmc_nuts_diag_e_adapt(
    model::model_base& model, std::size_t num_chains,
    const std::vector<std::shared_ptr<io::var_context>>& init,
    unsigned int random_seed, unsigned int first_chain_id, double init_radius,
    int num_warmup, int num_samples, int num_thin, bool save_warmup,
    int refresh, double stepsize, double stepsize_jitter, int max_depth,
    double delta, double gamma, double kappa, double t0,
    unsigned int init_buffer, unsigned int term_buffer, unsigned int window,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    std::vector<InitWriter>& init_writer,
    std::vector<SampleWriter>& sample_writer,
    std::vector<DiagnosticWriter>& diagnostic_writer,
    std::vector<MetricWriter>& metric_writer) {
  std::vector<std::unique_ptr<io::array_var_context>> unit_inv_metrics;
  unit_inv_metrics.reserve(num_chains);
  for (std::size_t i = 0; i < num_chains; ++i)
    unit_inv_metrics.push_back(std::make_unique<io::array_var_context>(
        util::create_unit_e_diag_inv_metric(model.num_params_r())));
  return hmc_nuts_diag_e_adapt(
      model, num_chains, init, unit_inv_metrics, random_seed, first_chain_id,
      init_radius, num_warmup, num_samples, num_thin, save_warmup, refresh,
      stepsize, stepsize_jitter, max_depth, delta, gamma, kappa, t0,
      init_buffer, term_buffer, window, interrupt, logger, init_writer,
      sample_writer, diagnostic_writer, metric_writer);
}

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
