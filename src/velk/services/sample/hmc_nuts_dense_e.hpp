/*
 * Runs the No-U-Turn sampler with a dense inverse metric and fixed tuning, for one chain or
 * several. The two multi-chain templates accept vectors of whatever writer and context types the
 * caller has and reduce them to one chain_io and one hmc_settings, which a non-template function
 * then takes. That split keeps the sampler's own headers out of this one. The overload without
 * metrics builds identity matrices and calls the overload that takes them, so both follow the same
 * path. The caller's vectors must stay alive until the call returns.
 */
#ifndef VELK_SERVICES_SAMPLE_HMC_NUTS_DENSE_E_HPP
#define VELK_SERVICES_SAMPLE_HMC_NUTS_DENSE_E_HPP

#include <cstddef>
#include <memory>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/sample/chain_io.hpp>
#include <velk/services/sample/hmc_settings.hpp>
#include <velk/services/util/create_unit_e_dense_inv_metric.hpp>

namespace velk {
namespace services {

namespace internal {

// The chains of hmc_nuts_dense_e as gathered by the overloads below.
int hmc_nuts_dense_e_chains(model::model_base& model, std::size_t num_chains,
                            const chain_io& io, unsigned int random_seed,
                            unsigned int first_chain_id, double init_radius,
                            const hmc_settings& settings,
                            callbacks::interrupt& interrupt,
                            callbacks::logger& logger);

}  // namespace internal

namespace sample {

// One chain of the No-U-Turn sampler over the dense Euclidean metric, without
// adaptation: hmc_nuts_diag_e_adapt with the changes its header lists under
// "Dense metric" and "Without adaptation".
int hmc_nuts_dense_e(model::model_base& model, const io::var_context& init,
                     const io::var_context& init_inv_metric,
                     unsigned int random_seed, unsigned int chain,
                     double init_radius, int num_warmup, int num_samples,
                     int num_thin, bool save_warmup, int refresh,
                     double stepsize, double stepsize_jitter, int max_depth,
                     callbacks::interrupt& interrupt, callbacks::logger& logger,
                     callbacks::writer& init_writer,
                     callbacks::writer& sample_writer,
                     callbacks::writer& diagnostic_writer);

// num_chains chains of the above, set up, run and reported as for
// hmc_nuts_diag_e_adapt.
template <class MetricContext, class InitWriter, class SampleWriter,
          class DiagnosticWriter>
int hmc_nuts_dense_e(model::model_base& model, std::size_t num_chains,
                     const std::vector<std::shared_ptr<io::var_context>>& init,
                     const std::vector<MetricContext>& init_inv_metric,
                     unsigned int random_seed, unsigned int first_chain_id,
                     double init_radius, int num_warmup, int num_samples,
                     int num_thin, bool save_warmup, int refresh,
                     double stepsize, double stepsize_jitter, int max_depth,
                     callbacks::interrupt& interrupt, callbacks::logger& logger,
                     std::vector<InitWriter>& init_writer,
                     std::vector<SampleWriter>& sample_writer,
                     std::vector<DiagnosticWriter>& diagnostic_writer) {
  // The typed vectors end here: past this point the chains are reached through io, whose type does
  // not depend on the template arguments. Element i of each vector belongs to chain i, so the
  // vectors need at least num_chains elements.
  internal::chain_io io = internal::borrow_chain_io(
      num_chains, init, init_writer, sample_writer, diagnostic_writer);
  // The metric contexts are a separate step because chain_io also serves samplers that take none.
  // This must precede the run, which receives io as const. The service has no metric_writer
  // argument, so that member is not set here.
  io.inv_metric = internal::borrow_contexts("inverse-metric contexts",
                                            num_chains, init_inv_metric);
  // One settings object serves all the chains; what differs between them is in io and the chain
  // id. The first three arguments are all int, so swapping two of them would still compile.
  internal::hmc_settings settings(num_warmup, num_samples, num_thin,
                                  save_warmup, refresh, stepsize,
                                  stepsize_jitter);
  // The constructor does not take the depth limit, and its default is 0, so without this line the
  // caller's max_depth would be lost. The dual-averaging and window members keep their zeros, as
  // nothing is adapted here.
  settings.max_depth = max_depth;
  // The result is handed back unchanged, so the return codes are decided by the called function.
  return internal::hmc_nuts_dense_e_chains(model, num_chains, io, random_seed,
                                           first_chain_id, init_radius,
                                           settings, interrupt, logger);
}

// The same from unit inverse metrics (the identity) of the model's size, one
// context per chain.
template <class InitWriter, class SampleWriter, class DiagnosticWriter>
int hmc_nuts_dense_e(model::model_base& model, std::size_t num_chains,
                     const std::vector<std::shared_ptr<io::var_context>>& init,
                     unsigned int random_seed, unsigned int first_chain_id,
                     double init_radius, int num_warmup, int num_samples,
                     int num_thin, bool save_warmup, int refresh,
                     double stepsize, double stepsize_jitter, int max_depth,
                     callbacks::interrupt& interrupt, callbacks::logger& logger,
                     std::vector<InitWriter>& init_writer,
                     std::vector<SampleWriter>& sample_writer,
                     std::vector<DiagnosticWriter>& diagnostic_writer) {
  // These contexts are owned by this frame and must outlive the sampling. They do, because the
  // call below returns only with the chains' result code, and the vector is destroyed after that.
  std::vector<std::unique_ptr<io::array_var_context>> unit_inv_metrics;
  unit_inv_metrics.reserve(num_chains);
  // Each chain gets its own context, giving the vector the one-per-chain shape that the other
  // overload expects. With num_chains = 4 and a model of 3 unconstrained parameters, this makes
  // four 3 x 3 identity matrices; with num_chains = 0 the vector stays empty.
  for (std::size_t i = 0; i < num_chains; ++i)
    unit_inv_metrics.push_back(std::make_unique<io::array_var_context>(
        util::create_unit_e_dense_inv_metric(model.num_params_r())));
  // The vector in fourth place selects the overload above, with MetricContext deduced as
  // std::unique_ptr<io::array_var_context>, so this call does not recurse.
  return hmc_nuts_dense_e(model, num_chains, init, unit_inv_metrics,
                          random_seed, first_chain_id, init_radius, num_warmup,
                          num_samples, num_thin, save_warmup, refresh, stepsize,
                          stepsize_jitter, max_depth, interrupt, logger,
                          init_writer, sample_writer, diagnostic_writer);
}

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
