#ifndef VELK_SERVICES_SAMPLE_HMC_CHAIN_IMPL_HPP
#define VELK_SERVICES_SAMPLE_HMC_CHAIN_IMPL_HPP

// The one routine behind every Hamiltonian sampling service, for one chain
// and for several, over the sampler class and the kind of metric. Included
// only by the .cpp file of each service, which instantiates it for that
// service's sampler.

#include <Eigen/Core>
#include <boost/random/mixmax.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/mcmc/base_adapter.hpp>
#include <velk/mcmc/stepsize_covar_adapter.hpp>
#include <velk/mcmc/stepsize_var_adapter.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/error_codes.hpp>
#include <velk/services/sample/chain_io.hpp>
#include <velk/services/sample/hmc_settings.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/read_dense_inv_metric.hpp>
#include <velk/services/util/read_diag_inv_metric.hpp>
#include <velk/services/util/run_adaptive_sampler.hpp>
#include <velk/services/util/run_one_at_a_time.hpp>
#include <velk/services/util/run_sampler.hpp>
#include <velk/services/util/validate_dense_inv_metric.hpp>
#include <velk/services/util/validate_diag_inv_metric.hpp>

namespace velk {
namespace services {
namespace internal {

// The unit metric needs no input.
struct unit_metric {
  struct none {};
  using inv_metric_type = none;
  static constexpr bool from_context = false;
};

// "inv_metric" as a vector of positive variances.
struct diag_metric {
  using inv_metric_type = Eigen::VectorXd;
  static constexpr bool from_context = true;
  static Eigen::VectorXd read(const io::var_context& context, std::size_t n,
                              callbacks::logger& logger) {
    Eigen::VectorXd inv_metric = util::read_diag_inv_metric(context, n, logger);
    util::validate_diag_inv_metric(inv_metric, logger);
    return inv_metric;
  }
};

// "inv_metric" as a positive-definite covariance matrix.
struct dense_metric {
  using inv_metric_type = Eigen::MatrixXd;
  static constexpr bool from_context = true;
  static Eigen::MatrixXd read(const io::var_context& context, std::size_t n,
                              callbacks::logger& logger) {
    Eigen::MatrixXd inv_metric =
        util::read_dense_inv_metric(context, n, logger);
    util::validate_dense_inv_metric(inv_metric, logger);
    return inv_metric;
  }
};

template <class Sampler, class = void>
struct has_tree_depth : std::false_type {};
template <class Sampler>
struct has_tree_depth<
    Sampler, std::void_t<decltype(std::declval<Sampler&>().set_max_depth(0))>>
    : std::true_type {};

template <class Sampler>
constexpr bool adapts_stepsize =
    std::is_base_of<mcmc::base_adapter, Sampler>::value;

template <class Sampler>
constexpr bool adapts_metric =
    std::is_base_of<mcmc::stepsize_var_adapter, Sampler>::value ||
    std::is_base_of<mcmc::stepsize_covar_adapter, Sampler>::value;

// The settings in the order the samplers take them; each setter keeps the
// sampler's default for a value outside its range. The window schedule is
// given the user's values in 64 bits, so that a negative num_warmup is
// refused by its range check instead of wrapping to a large unsigned value.
template <class Sampler>
void configure_sampler(Sampler& sampler, const hmc_settings& s,
                       callbacks::logger& logger) {
  if constexpr (has_tree_depth<Sampler>::value) {
    sampler.set_nominal_stepsize(s.stepsize);
    sampler.set_stepsize_jitter(s.stepsize_jitter);
    sampler.set_max_depth(s.max_depth);
  } else {
    sampler.set_stepsize_and_int_time(s.stepsize, s.int_time);
    sampler.set_stepsize_jitter(s.stepsize_jitter);
  }
  if constexpr (adapts_stepsize<Sampler>) {
    mcmc::stepsize_adaptation& adaptation = sampler.get_stepsize_adaptation();
    // The iterates shrink towards ten times the user's step size.
    adaptation.set_mu(std::log(10 * s.stepsize));
    adaptation.set_delta(s.delta);
    adaptation.set_gamma(s.gamma);
    adaptation.set_kappa(s.kappa);
    adaptation.set_t0(s.t0);
  }
  if constexpr (adapts_metric<Sampler>) {
    sampler.set_window_params(static_cast<long long>(s.num_warmup),
                              static_cast<long long>(s.init_buffer),
                              static_cast<long long>(s.term_buffer),
                              static_cast<long long>(s.window), logger);
  }
}

// Runs a configured chain and turns its failure into a result code: an
// exception leaving the runner, or an adaptive chain whose first step-size
// search failed (the runner has logged why and written nothing), is 70.
template <class Sampler>
int run_configured_chain(Sampler& sampler, const model::model_base& model,
                         const std::vector<double>& cont_vector,
                         const hmc_settings& s, boost::random::mixmax& rng,
                         callbacks::interrupt& interrupt,
                         callbacks::logger& logger,
                         callbacks::writer& sample_writer,
                         callbacks::writer& diagnostic_writer,
                         callbacks::structured_writer& metric_writer,
                         std::size_t chain_id, std::size_t num_chains) {
  try {
    if constexpr (adapts_stepsize<Sampler>) {
      if (!util::run_adaptive_sampler(sampler, model, cont_vector, s.num_warmup,
                                      s.num_samples, s.num_thin, s.refresh,
                                      s.save_warmup, rng, interrupt, logger,
                                      sample_writer, diagnostic_writer,
                                      metric_writer, chain_id, num_chains))
        return error_codes::SOFTWARE;
    } else {
      util::run_sampler(sampler, model, cont_vector, s.num_warmup,
                        s.num_samples, s.num_thin, s.refresh, s.save_warmup,
                        rng, interrupt, logger, sample_writer,
                        diagnostic_writer, chain_id, num_chains);
    }
  } catch (const std::exception& e) {
    logger.error(e.what());
    return error_codes::SOFTWARE;
  }
  return error_codes::OK;
}

// One chain: engine, initial values, inverse metric (unless the metric is
// the unit one), sampler, settings, runner. Unusable initial values or
// inverse metric are 78, with nothing written to the chain's files.
template <class Sampler, class Metric>
int run_hmc_chain(model::model_base& model, const io::var_context& init,
                  const io::var_context* init_inv_metric, unsigned int seed,
                  unsigned int chain, double init_radius, const hmc_settings& s,
                  callbacks::interrupt& interrupt, callbacks::logger& logger,
                  callbacks::writer& init_writer,
                  callbacks::writer& sample_writer,
                  callbacks::writer& diagnostic_writer,
                  callbacks::structured_writer& metric_writer) {
  boost::random::mixmax rng = util::make_chain_rng(seed, chain);
  std::vector<double> cont_vector;
  [[maybe_unused]] typename Metric::inv_metric_type inv_metric;
  try {
    cont_vector = util::initialize<true>(model, init, rng, init_radius, true,
                                         logger, init_writer);
    if constexpr (Metric::from_context)
      inv_metric = Metric::read(*init_inv_metric, model.num_params_r(), logger);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return error_codes::CONFIG;
  }
  Sampler sampler(model, rng);
  if constexpr (Metric::from_context) sampler.set_inv_metric(inv_metric);
  configure_sampler(sampler, s, logger);
  return run_configured_chain(sampler, model, cont_vector, s, rng, interrupt,
                              logger, sample_writer, diagnostic_writer,
                              metric_writer, 1, 1);
}

// Several chains: all set up on the calling thread in chain order, then run
// one at a time as the tasks of one parallel loop, one chain per task
// (util::run_one_at_a_time). A chain that fails while running is logged and
// recorded, and the other chains still run to the end; the result is 70 when
// any chain failed. A failure while setting up any chain is 78, before any
// chain runs. One chain is the single-chain service itself.
template <class Sampler, class Metric>
int run_hmc_chains(model::model_base& model, std::size_t num_chains,
                   const chain_io& io, unsigned int seed,
                   unsigned int first_chain_id, double init_radius,
                   const hmc_settings& s, callbacks::interrupt& interrupt,
                   callbacks::logger& logger) {
  callbacks::structured_writer no_metric_writer;
  auto metric_writer = [&](std::size_t i) -> callbacks::structured_writer& {
    return io.metric_writer.empty() ? no_metric_writer : *io.metric_writer[i];
  };
  if (num_chains == 1)
    return run_hmc_chain<Sampler, Metric>(
        model, *io.init[0], Metric::from_context ? io.inv_metric[0] : nullptr,
        seed, first_chain_id, init_radius, s, interrupt, logger,
        *io.init_writer[0], *io.sample_writer[0], *io.diagnostic_writer[0],
        metric_writer(0));

  // Reserved up front: no engine or sampler moves once made, since each
  // sampler keeps a reference to its engine.
  std::vector<boost::random::mixmax> rngs;
  std::vector<std::vector<double>> cont_vectors;
  std::vector<Sampler> chain_samplers;
  rngs.reserve(num_chains);
  cont_vectors.reserve(num_chains);
  chain_samplers.reserve(num_chains);
  try {
    for (std::size_t i = 0; i < num_chains; ++i) {
      rngs.push_back(util::make_chain_rng(
          seed, first_chain_id + static_cast<unsigned int>(i)));
      cont_vectors.push_back(util::initialize<true>(model, *io.init[i], rngs[i],
                                                    init_radius, true, logger,
                                                    *io.init_writer[i]));
      chain_samplers.emplace_back(model, rngs[i]);
      if constexpr (Metric::from_context)
        chain_samplers[i].set_inv_metric(
            Metric::read(*io.inv_metric[i], model.num_params_r(), logger));
      configure_sampler(chain_samplers[i], s, logger);
    }
  } catch (const std::exception& e) {
    logger.error(e.what());
    return error_codes::CONFIG;
  }

  // Each chain writes only its own entry.
  std::vector<int> results(num_chains, error_codes::OK);
  util::run_one_at_a_time(num_chains, [&](std::size_t i) {
    results[i] = run_configured_chain(
        chain_samplers[i], model, cont_vectors[i], s, rngs[i], interrupt,
        logger, *io.sample_writer[i], *io.diagnostic_writer[i],
        metric_writer(i), static_cast<std::size_t>(first_chain_id) + i,
        num_chains);
  });
  for (int result : results)
    if (result != error_codes::OK) return error_codes::SOFTWARE;
  return error_codes::OK;
}

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
