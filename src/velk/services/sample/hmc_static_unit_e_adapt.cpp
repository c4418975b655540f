/*
 * Runs one adaptive static HMC chain by fixing the sampler type and the metric policy and leaving
 * the work to the shared run_hmc_chain template. The arguments are gathered into one settings
 * object, which is completed before the call, and the callbacks are passed straight through. The
 * code returned by the runner is the result of this function.
 */
#include <boost/random/mixmax.hpp>
#include <velk/mcmc/adapt_unit_e_static_hmc.hpp>
#include <velk/services/sample/hmc_chain_impl.hpp>
#include <velk/services/sample/hmc_static_unit_e_adapt.hpp>

namespace velk {
namespace services {

namespace {

using sampler_type =
    mcmc::adapt_unit_e_static_hmc<model::model_base, boost::random::mixmax>;

}  // namespace

namespace sample {

int hmc_static_unit_e_adapt(
    model::model_base& model, const io::var_context& init,
    unsigned int random_seed, unsigned int chain, double init_radius,
    int num_warmup, int num_samples, int num_thin, bool save_warmup,
    int refresh, double stepsize, double stepsize_jitter, double int_time,
    double delta, double gamma, double kappa, double t0,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, callbacks::writer& sample_writer,
    callbacks::writer& diagnostic_writer) {
  internal::hmc_settings settings(num_warmup, num_samples, num_thin,
                                  save_warmup, refresh, stepsize,
                                  stepsize_jitter);
  // The constructor takes no integration time, so it is set here, before the settings reach the
  // runner.
  settings.int_time = int_time;
  settings.with_adaptation(delta, gamma, kappa, t0);
  // Static HMC keeps no adapted-metric record.
  callbacks::structured_writer no_metric_writer;
  return internal::run_hmc_chain<sampler_type, internal::unit_metric>(
      model, init, nullptr, random_seed, chain, init_radius, settings,
      interrupt, logger, init_writer, sample_writer, diagnostic_writer,
      no_metric_writer);
}

}  // namespace sample
}  // namespace services
}  // namespace velk
