#ifndef VELK_SERVICES_UTIL_GENERATE_TRANSITIONS_HPP
#define VELK_SERVICES_UTIL_GENERATE_TRANSITIONS_HPP

#include <boost/random/mixmax.hpp>
#include <cstddef>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/base_mcmc.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/mcmc_writer.hpp>

namespace velk {
namespace services {
namespace util {

// The iteration loop of one phase (warm-up or sampling): num_iterations
// transitions from `sample`, which is replaced by each draw. Before every
// iteration the interrupt is called; progress is logged on the phase's
// first and last-of-the-run iterations and every refresh-th one (none when
// refresh <= 0); draws of phase index 0, thin, 2 thin, ... are written when
// `save` is set. Iterations are numbered start + 1 .. start + num_iterations
// out of finish for the user. Exceptions pass on, and the rows written so
// far stay written.
//
// num_iterations must not be negative, thin must be at least 1 and start +
// num_iterations must not pass finish; otherwise std::invalid_argument names
// the setting, before any iteration.
void generate_transitions(mcmc::base_mcmc& sampler, int num_iterations,
                          int start, int finish, int thin, int refresh,
                          bool save, bool warmup, mcmc_writer& writer,
                          mcmc::sample& sample, const model::model_base& model,
                          boost::random::mixmax& rng,
                          callbacks::interrupt& interrupt,
                          callbacks::logger& logger, std::size_t chain_id,
                          std::size_t num_chains);

// Refuses settings the chain runners cannot run with: a negative number of
// warm-up or sampling iterations, more than the largest int in total, or a
// thinning interval below 1. std::invalid_argument names the setting and
// its value.
void check_chain_settings(int num_warmup, int num_samples, int thin);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
