#ifndef VELK_SERVICES_UTIL_RUN_ADAPTIVE_SAMPLER_HPP
#define VELK_SERVICES_UTIL_RUN_ADAPTIVE_SAMPLER_HPP

#include <Eigen/Core>
#include <boost/random/mixmax.hpp>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/generate_transitions.hpp>
#include <velk/services/util/mcmc_writer.hpp>
#include <velk/services/util/run_phases.hpp>

namespace velk {
namespace services {
namespace util {

// Runs one chain with an adaptive Hamiltonian sampler (adapt_unit_e_nuts and
// its five siblings): adaptation engaged, a first step size searched from
// the initial values, the column headers, num_warmup warm-up iterations
// that adapt inside their transitions, adaptation disengaged (which fixes
// the step size), the adaptation block with the adapted step size and
// metric, the adapted-metric record to metric_writer, num_samples sampling
// iterations and the timing block.
//
// Returns true when the chain ran. When the first step-size search fails
// ("Posterior is improper...", "No acceptably small step size..."), it
// logs "Exception initializing step size." and the reason at error level
// and returns false at once, having written nothing: the chain produced no
// draws, and the sampling services report it with result code 70 after
// the other chains have run.
//
// Settings the chain cannot run with (see check_chain_settings) raise
// std::invalid_argument before anything is done. Every later exception
// passes on, as in run_sampler.
template <class Sampler>
[[nodiscard]] bool run_adaptive_sampler(
    Sampler& sampler, const model::model_base& model,
    const std::vector<double>& cont_vector, int num_warmup, int num_samples,
    int num_thin, int refresh, bool save_warmup, boost::random::mixmax& rng,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& sample_writer, callbacks::writer& diagnostic_writer,
    callbacks::structured_writer& metric_writer, std::size_t chain_id,
    std::size_t num_chains) {
  check_chain_settings(num_warmup, num_samples, num_thin);

  sampler.engage_adaptation();
  try {
    sampler.z().q = Eigen::Map<const Eigen::VectorXd>(
        cont_vector.data(), static_cast<Eigen::Index>(cont_vector.size()));
    sampler.init_stepsize(logger);
  } catch (const std::exception& e) {
    logger.error("Exception initializing step size.");
    logger.error(std::string(e.what()));
    return false;
  }

  run_phases(sampler, model, cont_vector, num_warmup, num_samples, num_thin,
             refresh, save_warmup, rng, interrupt, logger, sample_writer,
             diagnostic_writer, chain_id, num_chains,
             [&sampler, &metric_writer](mcmc_writer& writer) {
               sampler.disengage_adaptation();
               writer.write_adapt_finish(sampler);
               sampler.write_sampler_state_struct(metric_writer);
             });
  return true;
}

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
