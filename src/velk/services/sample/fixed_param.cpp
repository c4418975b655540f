
/*
 * Runs chains whose parameters stay at their initial values, one alone or several. Both entry
 * points take the same path: seed an engine, find initial values, copy them into a draw, write the
 * headers, then hand over to run_fixed_chain for the iterations and timing. The multi-chain
 * version completes that setup for every chain before the first one iterates, and keeps the
 * per-chain state in parallel vectors indexed by chain.
 */
#include <Eigen/Core>
#include <boost/random/mixmax.hpp>
#include <chrono>
#include <exception>
#include <velk/mcmc/fixed_param_sampler.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/services/error_codes.hpp>
#include <velk/services/sample/fixed_param.hpp>
#include <velk/services/util/elapsed_seconds.hpp>
#include <velk/services/util/generate_transitions.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/mcmc_writer.hpp>
#include <velk/services/util/run_one_at_a_time.hpp>

namespace velk {
namespace services {

namespace {

using clock_type = std::chrono::steady_clock;

// The draw record of a fixed-parameter chain: its initial values, with a
// log density and acceptance statistic of 0 that no transition changes.
mcmc::sample fixed_draw(const std::vector<double>& cont_vector) {
  // Copies element by element, so the draw does not depend on the caller's vector afterwards. An
  // empty vector gives a draw of size 0.
  Eigen::VectorXd params(static_cast<Eigen::Index>(cont_vector.size()));
  for (Eigen::Index k = 0; k < params.size(); ++k)
    params[k] = cont_vector[static_cast<std::size_t>(k)];
  return mcmc::sample(params, 0, 0);
}

// The sampling iterations and the timing block of one chain whose headers
// are written. An exception of the loop is logged and is 70, without
// timing lines.
int run_fixed_chain(mcmc::fixed_param_sampler& sampler,
                    util::mcmc_writer& writer, mcmc::sample& draw,
                    const model::model_base& model, boost::random::mixmax& rng,
                    int num_samples, int num_thin, int refresh,
                    callbacks::interrupt& interrupt, callbacks::logger& logger,
                    std::size_t chain_id, std::size_t num_chains) {
  // A steady clock never runs backwards, so the difference taken below cannot be negative even if
  // the system time is changed.
  const auto start = clock_type::now();
  try {
    util::generate_transitions(sampler, num_samples, 0, num_samples, num_thin,
                               refresh, true, false, writer, draw, model, rng,
                               interrupt, logger, chain_id, num_chains);
  } catch (const std::exception& e) {
    // Returning from here skips the timing block. The failure leaves as a code rather than an
    // exception, which lets a multi-chain run record it and go on.
    logger.error(e.what());
    return error_codes::SOFTWARE;
  }
  // Read right after the loop, so the reported time covers the iterations and their output but not
  // initialisation or headers.
  const auto end = clock_type::now();
  writer.write_timing(0.0, util::elapsed_seconds(start, end));
  return error_codes::OK;
}

}  // namespace

namespace sample {

int fixed_param(model::model_base& model, const io::var_context& init,
                unsigned int random_seed, unsigned int chain,
                double init_radius, int num_samples, int num_thin, int refresh,
                callbacks::interrupt& interrupt, callbacks::logger& logger,
                callbacks::writer& init_writer,
                callbacks::writer& sample_writer,
                callbacks::writer& diagnostic_writer) {
  boost::random::mixmax rng = util::make_chain_rng(random_seed, chain);
  std::vector<double> cont_vector;
  // Only the initialisation is guarded: an exception raised later, while the headers are written,
  // reaches the caller instead of becoming a code.
  try {
    cont_vector = util::initialize<true>(model, init, rng, init_radius, false,
                                         logger, init_writer);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return error_codes::CONFIG;
  }
  mcmc::fixed_param_sampler sampler;
  util::mcmc_writer writer(sample_writer, diagnostic_writer, logger);
  mcmc::sample draw = fixed_draw(cont_vector);
  // Headers must come before run_fixed_chain, which writes rows straight away and assumes the
  // columns are already named.
  writer.write_sample_names(draw, sampler, model);
  writer.write_diagnostic_names(draw, sampler, model);
  // The closing 1, 1 present this as chain 1 of 1 whatever the chain argument is; that argument
  // only seeds the engine.
  return run_fixed_chain(sampler, writer, draw, model, rng, num_samples,
                         num_thin, refresh, interrupt, logger, 1, 1);
}

}  // namespace sample

namespace internal {

// Expects the context and writer vectors in io to hold at least num_chains elements, as
// borrow_chain_io ensures, since they are indexed without a check. The metric vectors are not
// read. With zero chains both the setup and the run have nothing to do and the result is OK.
int fixed_param_chains(model::model_base& model, std::size_t num_chains,
                       const chain_io& io, unsigned int random_seed,
                       unsigned int first_chain_id, double init_radius,
                       int num_samples, int num_thin, int refresh,
                       callbacks::interrupt& interrupt,
                       callbacks::logger& logger) {
  if (num_chains == 1)
    return sample::fixed_param(model, *io.init[0], random_seed, first_chain_id,
                               init_radius, num_samples, num_thin, refresh,
                               interrupt, logger, *io.init_writer[0],
                               *io.sample_writer[0], *io.diagnostic_writer[0]);

  // Reserved up front: a draw writer keeps references, and the tasks reach
  // every element by chain index.
  std::vector<mcmc::fixed_param_sampler> chain_samplers(num_chains);
  std::vector<boost::random::mixmax> rngs;
  std::vector<mcmc::sample> draws;
  std::vector<util::mcmc_writer> writers;
  rngs.reserve(num_chains);
  draws.reserve(num_chains);
  writers.reserve(num_chains);
  // Each pass appends exactly one element to rngs, draws and writers, which is what makes index i
  // valid in all of them. Skipping an append would shift the later chains.
  for (std::size_t i = 0; i < num_chains; ++i) {
    // With first_chain_id 5, the chain at index 2 is seeded as chain 7, and the same sum names it
    // when it runs.
    rngs.push_back(util::make_chain_rng(
        random_seed, first_chain_id + static_cast<unsigned int>(i)));
    // May end with this pass, because fixed_draw copies the values out.
    std::vector<double> cont_vector;
    try {
      cont_vector =
          util::initialize<true>(model, *io.init[i], rngs[i], init_radius,
                                 false, logger, *io.init_writer[i]);
    } catch (const std::exception& e) {
      logger.error(e.what());
      return error_codes::CONFIG;
    }
    draws.push_back(fixed_draw(cont_vector));
    writers.emplace_back(*io.sample_writer[i], *io.diagnostic_writer[i],
                         logger);
    writers[i].write_sample_names(draws[i], chain_samplers[i], model);
    writers[i].write_diagnostic_names(draws[i], chain_samplers[i], model);
  }

  // Each chain writes only its own entry.
  std::vector<int> results(num_chains, error_codes::OK);
  // The lambda holds references to the local vectors, and results is read right after, so every
  // task must have finished when this call returns.
  util::run_one_at_a_time(num_chains, [&](std::size_t i) {
    results[i] = run_fixed_chain(
        chain_samplers[i], writers[i], draws[i], model, rngs[i], num_samples,
        num_thin, refresh, interrupt, logger,
        static_cast<std::size_t>(first_chain_id) + i, num_chains);
  });
  // Looked at only once all chains are done. Codes of 0, 70, 0 give 70; which chain failed is not
  // part of the result.
  for (int result : results)
    if (result != error_codes::OK) return error_codes::SOFTWARE;
  return error_codes::OK;
}

}  // namespace internal
}  // namespace services
}  // namespace velk
