/*
 * Puts the settings check and the adaptation output around run_phases, which does the rest of the
 * chain.
 */
#include <velk/services/util/generate_transitions.hpp>
#include <velk/services/util/run_phases.hpp>
#include <velk/services/util/run_sampler.hpp>

namespace velk {
namespace services {
namespace util {

void run_sampler(mcmc::base_mcmc& sampler, const model::model_base& model,
                 const std::vector<double>& cont_vector, int num_warmup,
                 int num_samples, int num_thin, int refresh, bool save_warmup,
                 boost::random::mixmax& rng, callbacks::interrupt& interrupt,
                 callbacks::logger& logger, callbacks::writer& sample_writer,
                 callbacks::writer& diagnostic_writer, std::size_t chain_id,
                 std::size_t num_chains) {
  // Must come before run_phases, which writes the headers first and relies on settings that have
  // passed.
  check_chain_settings(num_warmup, num_samples, num_thin);
  // The lambda may hold sampler by reference because run_phases calls it before returning, once
  // warm-up is over.
  run_phases(
      sampler, model, cont_vector, num_warmup, num_samples, num_thin, refresh,
      save_warmup, rng, interrupt, logger, sample_writer, diagnostic_writer,
      chain_id, num_chains,
      [&sampler](mcmc_writer& writer) { writer.write_adapt_finish(sampler); });
}

}  // namespace util
}  // namespace services
}  // namespace velk
