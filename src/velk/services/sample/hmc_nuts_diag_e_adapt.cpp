/*
 * Binds the adaptive No-U-Turn sampler with a diagonal metric to the mixmax engine and runs it for
 * one chain or for many. Both entry points use the same sampler_type and diag_metric, so a change
 * to the alias reaches both. The multi-chain one receives settings already gathered by the
 * header's templates, while the single-chain one gathers them itself and must fill in the same
 * members.
 */
#include <boost/random/mixmax.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/services/sample/hmc_chain_impl.hpp>
#include <velk/services/sample/hmc_nuts_diag_e_adapt.hpp>

namespace velk {
namespace services {

namespace {

using sampler_type =
    mcmc::adapt_diag_e_nuts<model::model_base, boost::random::mixmax>;

}  // namespace

namespace internal {

int hmc_nuts_diag_e_adapt_chains(
    model::model_base& model, std::size_t num_chains, const chain_io& io,
    unsigned int random_seed, unsigned int first_chain_id, double init_radius,
    const hmc_settings& settings, callbacks::interrupt& interrupt,
    callbacks::logger& logger) {
  return run_hmc_chains<sampler_type, diag_metric>(
      model, num_chains, io, random_seed, first_chain_id, init_radius, settings,
      interrupt, logger);
}

}  // namespace internal

namespace sample {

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
    callbacks::structured_writer& metric_writer) {
  internal::hmc_settings settings(num_warmup, num_samples, num_thin,
                                  save_warmup, refresh, stepsize,
                                  stepsize_jitter);
  settings.max_depth = max_depth;
  // The four values are all double and are matched by position alone, so the order delta, gamma,
  // kappa, t0 has to be kept.
  settings.with_adaptation(delta, gamma, kappa, t0);
  // The order is first buffer, last buffer, then window, which is not the order in which the
  // phases run.
  settings.with_windows(init_buffer, term_buffer, window);
  // The metric context goes in by address; it comes from a reference, so the pointer is not null
  // here.
  return internal::run_hmc_chain<sampler_type, internal::diag_metric>(
      model, init, &init_inv_metric, random_seed, chain, init_radius, settings,
      interrupt, logger, init_writer, sample_writer, diagnostic_writer,
      metric_writer);
}

}  // namespace sample
}  // namespace services
}  // namespace velk
