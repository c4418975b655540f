#ifndef VELK_SERVICES_SAMPLE_FIXED_PARAM_HPP
#define VELK_SERVICES_SAMPLE_FIXED_PARAM_HPP

#include <cstddef>
#include <memory>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/sample/chain_io.hpp>

namespace velk {
namespace services {

namespace internal {

// The chains of fixed_param as gathered by the overload below.
int fixed_param_chains(model::model_base& model, std::size_t num_chains,
                       const chain_io& io, unsigned int random_seed,
                       unsigned int first_chain_id, double init_radius,
                       int num_samples, int num_thin, int refresh,
                       callbacks::interrupt& interrupt,
                       callbacks::logger& logger);

}  // namespace internal

namespace sample {

// One chain whose parameters never move: every draw repeats the initial
// values (found with the Jacobian adjustment, without gradient timing, and
// written to init_writer), while the model's transformed parameters and
// generated quantities are computed afresh for each kept draw with the
// chain's engine, seeded with (random_seed, chain). No warm-up: the column
// headers, num_samples iterations thinned by num_thin (lp__ and
// accept_stat__ 0 in every row) and the timing block, with a warm-up time
// of 0, go to sample_writer and diagnostic_writer.
//
// Returns 0 when the chain ran; 78 when no initial values are found
// (nothing written to either writer); 70 when an exception leaves the
// iteration loop (the header and the rows so far stay, no timing lines).
// Each failure's message goes to logger at error level.
int fixed_param(model::model_base& model, const io::var_context& init,
                unsigned int random_seed, unsigned int chain,
                double init_radius, int num_samples, int num_thin, int refresh,
                callbacks::interrupt& interrupt, callbacks::logger& logger,
                callbacks::writer& init_writer,
                callbacks::writer& sample_writer,
                callbacks::writer& diagnostic_writer);

// num_chains chains of the above, chain i with id first_chain_id + i and
// element i of every vector; progress lines name the chain. Every chain is
// initialised and its column headers written on the calling thread in
// order; then the chains run as the tasks of one parallel loop.
//
// One chain is exactly the single-chain service with chain id
// first_chain_id; no chain does nothing and returns 0. Returns 78 as soon
// as a chain cannot be initialised (the earlier chains' headers are
// written, no chain runs); otherwise 70 when any chain failed (each failure
// logged as it happens, the other chains still run to their end), else 0.
// Vectors shorter than num_chains, or an empty context pointer, raise
// std::invalid_argument before anything is done.
template <class InitWriter, class SampleWriter, class DiagnosticWriter>
int fixed_param(model::model_base& model, std::size_t num_chains,
                const std::vector<std::shared_ptr<io::var_context>>& init,
                unsigned int random_seed, unsigned int first_chain_id,
                double init_radius, int num_samples, int num_thin, int refresh,
                callbacks::interrupt& interrupt, callbacks::logger& logger,
                std::vector<InitWriter>& init_writer,
                std::vector<SampleWriter>& sample_writer,
                std::vector<DiagnosticWriter>& diagnostic_writer) {
  const internal::chain_io io = internal::borrow_chain_io(
      num_chains, init, init_writer, sample_writer, diagnostic_writer);
  return internal::fixed_param_chains(model, num_chains, io, random_seed,
                                      first_chain_id, init_radius, num_samples,
                                      num_thin, refresh, interrupt, logger);
}

}  // namespace sample
}  // namespace services
}  // namespace velk

#endif
