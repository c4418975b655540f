/*
 * Runs both phases of a chain over one sample object, one writer and one engine, all of which are
 * handed to the warm-up loop and then to the sampling loop. Names go out before the first
 * transition, after_warmup runs between the loops, and the timing comes last, since it needs both
 * durations. An exception from any step leaves the later steps undone.
 */
#include <Eigen/Core>
#include <chrono>
#include <velk/services/util/elapsed_seconds.hpp>
#include <velk/services/util/generate_transitions.hpp>
#include <velk/services/util/run_phases.hpp>

namespace velk {
namespace services {
namespace util {

void run_phases(mcmc::base_mcmc& sampler, const model::model_base& model,
                const std::vector<double>& cont_vector, int num_warmup,
                int num_samples, int num_thin, int refresh, bool save_warmup,
                boost::random::mixmax& rng, callbacks::interrupt& interrupt,
                callbacks::logger& logger, callbacks::writer& sample_writer,
                callbacks::writer& diagnostic_writer, std::size_t chain_id,
                std::size_t num_chains,
                const std::function<void(mcmc_writer&)>& after_warmup) {
  using clock = std::chrono::steady_clock;
  // The Map lends cont_vector's storage to the constructor as an Eigen vector; the cast is there
  // because Eigen sizes are signed.
  mcmc::sample s(
      Eigen::Map<const Eigen::VectorXd>(
          cont_vector.data(), static_cast<Eigen::Index>(cont_vector.size())),
      0, 0);
  mcmc_writer writer(sample_writer, diagnostic_writer, logger);
  writer.write_sample_names(s, sampler, model);
  writer.write_diagnostic_names(s, sampler, model);

  // With 1000 warm-up and 500 sampling iterations finish is 1500, warm-up counts from 0 and
  // sampling from 1000.
  const int finish = num_warmup + num_samples;
  const auto warmup_start = clock::now();
  generate_transitions(sampler, num_warmup, 0, finish, num_thin, refresh,
                       save_warmup, true, writer, s, model, rng, interrupt,
                       logger, chain_id, num_chains);
  const auto warmup_end = clock::now();

  // Called between the two timed spans, so its work counts towards neither duration.
  after_warmup(writer);

  const auto sampling_start = clock::now();
  generate_transitions(sampler, num_samples, num_warmup, finish, num_thin,
                       refresh, true, false, writer, s, model, rng, interrupt,
                       logger, chain_id, num_chains);
  const auto sampling_end = clock::now();

  writer.write_timing(elapsed_seconds(warmup_start, warmup_end),
                      elapsed_seconds(sampling_start, sampling_end));
}

}  // namespace util
}  // namespace services
}  // namespace velk
