/*
 * Runs one chain of static Hamiltonian Monte Carlo with a diagonal inverse metric and no
 * adaptation. The first overload gathers the numeric arguments and starts the chain with the
 * metric given by the caller; the second builds a metric of ones and calls the first. Settings and
 * sampler choice are therefore handled in one place for both.
 */
#include <boost/random/mixmax.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/services/sample/hmc_chain_impl.hpp>
#include <velk/services/sample/hmc_static_diag_e.hpp>
#include <velk/services/util/create_unit_e_diag_inv_metric.hpp>

namespace velk {
namespace services {

namespace {

using sampler_type =
    mcmc::diag_e_static_hmc<model::model_base, boost::random::mixmax>;

}  // namespace

namespace sample {

int hmc_static_diag_e(model::model_base& model, const io::var_context& init,
                      const io::var_context& init_inv_metric,
                      unsigned int random_seed, unsigned int chain,
                      double init_radius, int num_warmup, int num_samples,
                      int num_thin, bool save_warmup, int refresh,
                      double stepsize, double stepsize_jitter, double int_time,
                      callbacks::interrupt& interrupt,
                      callbacks::logger& logger, callbacks::writer& init_writer,
                      callbacks::writer& sample_writer,
                      callbacks::writer& diagnostic_writer) {
  internal::hmc_settings settings(num_warmup, num_samples, num_thin,
                                  save_warmup, refresh, stepsize,
                                  stepsize_jitter);
  // The integration time takes the place of a tree-depth limit, so max_depth is left at 0. Without
  // this assignment int_time would also stay 0 and the caller's value would be lost.
  settings.int_time = int_time;
  // The shared chain runner takes a structured writer as its last argument, but this service
  // reports no adapted metric. A plain base-class object fills the place and lives until the chain
  // has finished.
  callbacks::structured_writer no_metric_writer;
  return internal::run_hmc_chain<sampler_type, internal::diag_metric>(
      model, init, &init_inv_metric, random_seed, chain, init_radius, settings,
      interrupt, logger, init_writer, sample_writer, diagnostic_writer,
      no_metric_writer);
}

int hmc_static_diag_e(model::model_base& model, const io::var_context& init,
                      unsigned int random_seed, unsigned int chain,
                      double init_radius, int num_warmup, int num_samples,
                      int num_thin, bool save_warmup, int refresh,
                      double stepsize, double stepsize_jitter, double int_time,
                      callbacks::interrupt& interrupt,
                      callbacks::logger& logger, callbacks::writer& init_writer,
                      callbacks::writer& sample_writer,
                      callbacks::writer& diagnostic_writer) {
  // The size comes from the model, so the metric fits it: 3 unconstrained parameters give three
  // ones. As a local object it stays alive throughout the call below, which passes it on by
  // reference.
  const io::array_var_context unit_inv_metric =
      util::create_unit_e_diag_inv_metric(model.num_params_r());
  // The context in third place selects the overload above, since this one expects the seed there.
  return hmc_static_diag_e(model, init, unit_inv_metric, random_seed, chain,
                           init_radius, num_warmup, num_samples, num_thin,
                           save_warmup, refresh, stepsize, stepsize_jitter,
                           int_time, interrupt, logger, init_writer,
                           sample_writer, diagnostic_writer);
}

}  // namespace sample
}  // namespace services
}  // namespace velk
