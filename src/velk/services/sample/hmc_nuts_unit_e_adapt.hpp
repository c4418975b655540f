/*
 * Runs the No-U-Turn sampler with a unit metric while tuning its step size, for one chain or
 * several. The multi-chain template turns the caller's typed vectors into a chain_io, copies the
 * numeric arguments into an hmc_settings and passes both to a non-template function that is
 * declared here but needs no sampler header. There is no inverse metric to supply, so a single
 * multi-chain overload is enough. Both objects must be complete before that call, which takes them
 * as const.
 */
#ifndef VELK_SERVICES_SAMPLE_HMC_NUTS_UNIT_E_ADAPT_HPP
#define VELK_SERVICES_SAMPLE_HMC_NUTS_UNIT_E_ADAPT_HPP

#include <cstddef>
#include <memory>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/sample/chain_io.hpp>
#include <velk/services/sample/hmc_settings.hpp>

namespace velk {
namespace services {

namespace internal {

// The chains of hmc_nuts_unit_e_adapt as gathered by the overloads below.
int hmc_nuts_unit_e_adapt_chains(
    model::model_base& model, std::size_t num_chains, const chain_io& io,
    unsigned int random_seed, unsigned int first_chain_id, double init_radius,
    const hmc_settings& settings, callbacks::interrupt& interrupt,
    callbacks::logger& logger);

}  // namespace internal

namespace sample {

// One chain of the No-U-Turn sampler over the unit Euclidean metric, with
// adaptation of the step size: hmc_nuts_diag_e_adapt with the changes its
// header lists under "Unit metric".
int hmc_nuts_unit_e_adapt(
    model::model_base& model, const io::var_context& init,
    unsigned int random_seed, unsigned int chain, double init_radius,
    int num_warmup, int num_samples, int num_thin, bool save_warmup,
    int refresh, double stepsize, double stepsize_jitter, int max_depth,
    double delta, double gamma, double kappa, double t0,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, callbacks::writer& sample_writer,
    callbacks::writer& diagnostic_writer,
    callbacks::structured_writer& metric_writer);

// num_chains chains of the above, set up, run and reported as for
// hmc_nuts_diag_e_adapt.
template <class InitWriter, class SampleWriter, class DiagnosticWriter,
          class MetricWriter>
int hmc_nuts_unit_e_adapt(
    model::model_base& model, std::size_t num_chains,
    const std::vector<std::shared_ptr<io::var_context>>& init,
    unsigned int random_seed, unsigned int first_chain_id, double init_radius,
    int num_warmup, int num_samples, int num_thin, bool save_warmup,
    int refresh, double stepsize, double stepsize_jitter, int max_depth,
    double delta, double gamma, double kappa, double t0,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    std::vector<InitWriter>& init_writer,
    std::vector<SampleWriter>& sample_writer,
    std::vector<DiagnosticWriter>& diagnostic_writer,
    std::vector<MetricWriter>& metric_writer) {
  // Gathers what the Hamiltonian services have in common: initial values and the three plain
  // writers. The inv_metric member is not assigned afterwards, since the unit metric has nothing
  // to read.
  internal::chain_io io = internal::borrow_chain_io(
      num_chains, init, init_writer, sample_writer, diagnostic_writer);
  // The metric writers have a different interface from the other three, so they are gathered by
  // their own call with structured_writer named explicitly. They are needed although the metric is
  // fixed, because the adapted step size is still reported.
  io.metric_writer = internal::borrow_writers<callbacks::structured_writer>(
      "metric writers", num_chains, metric_writer);
  // The values are copied once and then shared by the chains, so the chains run with identical
  // numeric settings.
  internal::hmc_settings settings(num_warmup, num_samples, num_thin,
                                  save_warmup, refresh, stepsize,
                                  stepsize_jitter);
  settings.max_depth = max_depth;
  // This turns the zero defaults of the dual-averaging members into the caller's values. No
  // with_windows call follows, so init_buffer, term_buffer and window stay 0; a metric that never
  // changes needs no window schedule.
  settings.with_adaptation(delta, gamma, kappa, t0);
  // Chain ids count up from first_chain_id: with first_chain_id = 5 and num_chains = 3, the chains
  // are 5, 6 and 7.
  return internal::hmc_nuts_unit_e_adapt_chains(
      model, num_chains, io, random_seed, first_chain_id, init_radius, settings,
      interrupt, logger);
}

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
