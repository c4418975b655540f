#ifndef VELK_TESTS_SERVICES_SAMPLE_HMC_MEMBERS_HPP
#define VELK_TESTS_SERVICES_SAMPLE_HMC_MEMBERS_HPP

// The twelve Hamiltonian services as the tests run them: settings in which
// a swapped pair of arguments shows, and calls that write one chain or
// several to chain_outputs.

#include <cstddef>
#include <services/message_log.hpp>
#include <services/sample/service_outputs.hpp>
#include <support/hmc_service_call.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk_test {

// Every numeric setting distinct from the others, so that two swapped
// arguments change the output.
struct distinct_settings : hmc_service_settings {
  distinct_settings() {
    seed = 20240611;
    chain = 3;
    init_radius = 1.5;
    num_warmup = 30;
    num_samples = 17;
    thin = 2;
    save_warmup = false;
    refresh = 7;
    stepsize = 0.35;
    stepsize_jitter = 0.2;
    max_depth = 4;
    int_time = 1.3;
    delta = 0.7;
    gamma = 0.04;
    kappa = 0.8;
    t0 = 12;
    init_buffer = 6;
    term_buffer = 4;
    window = 5;
  }
};

// One chain of the service, written to chain 0 of out.
inline int run_one_chain(const hmc_service& service,
                         velk::model::model_base& model,
                         const velk::io::var_context& init,
                         const velk::io::var_context* inv_metric,
                         const hmc_service_settings& s, message_log& log,
                         chain_outputs& out) {
  velk::callbacks::interrupt interrupt;
  return run_hmc_service(service, model, init, inv_metric, s, interrupt, log,
                         out.init[0], out.sample[0], out.diagnostic[0],
                         out.metric[0]);
}

// num_chains chains of a No-U-Turn service, chain i written to chain i of
// out.
inline int run_chains(const hmc_service& service,
                      velk::model::model_base& model, std::size_t num_chains,
                      const var_contexts& init, const var_contexts* inv_metric,
                      const hmc_service_settings& s,
                      velk::callbacks::interrupt& interrupt, message_log& log,
                      chain_outputs& out) {
  return run_hmc_service(service, model, num_chains, init, inv_metric, s,
                         interrupt, log, out.init, out.sample, out.diagnostic,
                         out.metric);
}

}  // namespace velk_test

#endif
