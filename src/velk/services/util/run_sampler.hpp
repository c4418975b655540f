#ifndef VELK_SERVICES_UTIL_RUN_SAMPLER_HPP
#define VELK_SERVICES_UTIL_RUN_SAMPLER_HPP

#include <boost/random/mixmax.hpp>
#include <cstddef>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/base_mcmc.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace util {

// Runs one chain with a sampler that does not adapt, from the initial
// unconstrained values: the column headers, num_warmup warm-up iterations
// (their draws written when save_warmup), the adaptation block (the
// sampler's step size and metric as they stand), num_samples sampling
// iterations and the timing block. Each phase is timed on the monotonic
// clock around its loop alone. Progress lines carry "Chain [chain_id] "
// when num_chains is not 1.
//
// Settings the chain cannot run with (see check_chain_settings) raise
// std::invalid_argument before anything is written. Every exception of a
// transition, of the model or of a writer passes on; the rows written so
// far stay written, and the caller turns the failure into a result code.
void run_sampler(mcmc::base_mcmc& sampler, const model::model_base& model,
                 const std::vector<double>& cont_vector, int num_warmup,
                 int num_samples, int num_thin, int refresh, bool save_warmup,
                 boost::random::mixmax& rng, callbacks::interrupt& interrupt,
                 callbacks::logger& logger, callbacks::writer& sample_writer,
                 callbacks::writer& diagnostic_writer, std::size_t chain_id,
                 std::size_t num_chains);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
