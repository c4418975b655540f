#ifndef VELK_SERVICES_UTIL_RUN_PHASES_HPP
#define VELK_SERVICES_UTIL_RUN_PHASES_HPP

#include <boost/random/mixmax.hpp>
#include <cstddef>
#include <functional>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/base_mcmc.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/mcmc_writer.hpp>

namespace velk {
namespace services {
namespace util {

// What both chain runners do from the column headers on: the headers, the
// warm-up phase, after_warmup (which writes the adaptation block, and for
// an adaptive sampler first fixes what was learnt), the sampling phase and
// the timing block. Each phase is timed on the monotonic clock around its
// loop alone. The settings must have passed check_chain_settings.
void run_phases(mcmc::base_mcmc& sampler, const model::model_base& model,
                const std::vector<double>& cont_vector, int num_warmup,
                int num_samples, int num_thin, int refresh, bool save_warmup,
                boost::random::mixmax& rng, callbacks::interrupt& interrupt,
                callbacks::logger& logger, callbacks::writer& sample_writer,
                callbacks::writer& diagnostic_writer, std::size_t chain_id,
                std::size_t num_chains,
                const std::function<void(mcmc_writer&)>& after_warmup);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
