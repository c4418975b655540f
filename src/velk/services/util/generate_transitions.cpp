/*
 * Checks the settings of a chain and runs the iterations of one phase. Each pass calls the
 * interrupt, may log progress, replaces the current sample by a transition from it and may write
 * the draw. Settings that fail a check raise std::invalid_argument before the loop starts.
 */
#include <limits>
#include <sstream>
#include <stdexcept>
#include <velk/services/util/generate_transitions.hpp>
#include <velk/services/util/progress.hpp>

namespace velk {
namespace services {
namespace util {

namespace {

// Builds texts such as "thin is 0, but must be greater than or equal to 1"; an empty prefix leaves
// the setting's name first.
[[noreturn]] void throw_bad_setting(const char* prefix, const char* name,
                                    long long value, const char* bound) {
  std::stringstream msg;
  msg << prefix << name << " is " << value << ", but must be " << bound;
  throw std::invalid_argument(msg.str());
}

}  // namespace

void check_chain_settings(int num_warmup, int num_samples, int thin) {
  if (num_warmup < 0)
    throw_bad_setting("", "num_warmup", num_warmup,
                      "greater than or equal to 0");
  if (num_samples < 0)
    throw_bad_setting("", "num_samples", num_samples,
                      "greater than or equal to 0");
  // Summed in long long because two valid ints can overflow int: 2000000000 + 2000000000 is
  // reported as 4000000000.
  const long long total = static_cast<long long>(num_warmup) + num_samples;
  if (total > std::numeric_limits<int>::max())
    throw_bad_setting("", "num_warmup + num_samples", total,
                      "less than or equal to 2147483647");
  if (thin < 1)
    throw_bad_setting("", "thin", thin, "greater than or equal to 1");
}

void generate_transitions(mcmc::base_mcmc& sampler, int num_iterations,
                          int start, int finish, int thin, int refresh,
                          bool save, bool warmup, mcmc_writer& writer,
                          mcmc::sample& sample, const model::model_base& model,
                          boost::random::mixmax& rng,
                          callbacks::interrupt& interrupt,
                          callbacks::logger& logger, std::size_t chain_id,
                          std::size_t num_chains) {
  if (num_iterations < 0)
    throw_bad_setting("generate_transitions: ", "the number of iterations",
                      num_iterations, "greater than or equal to 0");
  // Besides being meaningless, a thin of 0 would make m % thin below a division by zero.
  if (thin < 1)
    throw_bad_setting("generate_transitions: ", "thin", thin,
                      "greater than or equal to 1");
  if (static_cast<long long>(start) + num_iterations > finish)
    throw_bad_setting(
        "generate_transitions: ", "start + the number of iterations",
        static_cast<long long>(start) + num_iterations,
        "less than or equal to finish");

  for (int m = 0; m < num_iterations; ++m) {
    interrupt();
    const int iteration = start + m + 1;
    // The refresh count restarts with the phase: with start 1000, finish 2000 and refresh 300, the
    // logged iterations are 1001, 1300, 1600, 1900 and 2000.
    if (refresh > 0 &&
        (m == 0 || iteration == finish || (m + 1) % refresh == 0))
      log_progress(iteration, finish, warmup, chain_id, num_chains, logger);

    sample = sampler.transition(sample, logger);

    // With thin 3 and 10 iterations, m = 0, 3, 6 and 9 are kept, and both outputs get a row for
    // the same draws.
    if (save && m % thin == 0) {
      writer.write_sample_params(rng, sample, sampler, model);
      writer.write_diagnostic_row(sample, sampler);
    }
  }
}

}  // namespace util
}  // namespace services
}  // namespace velk
