#ifndef VELK_TESTS_SERVICES_SAMPLE_HMC_MEMBERS_HPP
#define VELK_TESTS_SERVICES_SAMPLE_HMC_MEMBERS_HPP

// The twelve single-chain Hamiltonian services as rows of one table: each
// row calls its service with the settings of a `settings` record, in the
// service's own argument order, so that the tests run every member through
// the same cases.

#include <functional>
#include <services/message_log.hpp>
#include <services/sample/service_outputs.hpp>
#include <string>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/sample/hmc_nuts_dense_e.hpp>
#include <velk/services/sample/hmc_nuts_dense_e_adapt.hpp>
#include <velk/services/sample/hmc_nuts_diag_e.hpp>
#include <velk/services/sample/hmc_nuts_diag_e_adapt.hpp>
#include <velk/services/sample/hmc_nuts_unit_e.hpp>
#include <velk/services/sample/hmc_nuts_unit_e_adapt.hpp>
#include <velk/services/sample/hmc_static_dense_e.hpp>
#include <velk/services/sample/hmc_static_dense_e_adapt.hpp>
#include <velk/services/sample/hmc_static_diag_e.hpp>
#include <velk/services/sample/hmc_static_diag_e_adapt.hpp>
#include <velk/services/sample/hmc_static_unit_e.hpp>
#include <velk/services/sample/hmc_static_unit_e_adapt.hpp>

namespace velk_test {

// Every numeric setting distinct from the others, so that two swapped
// arguments change the output.
struct settings {
  unsigned int seed = 20240611;
  unsigned int chain = 3;
  double init_radius = 1.5;
  int num_warmup = 30;
  int num_samples = 17;
  int thin = 2;
  bool save_warmup = false;
  int refresh = 7;
  double stepsize = 0.35;
  double stepsize_jitter = 0.2;
  int max_depth = 4;
  double int_time = 1.3;
  double delta = 0.7;
  double gamma = 0.04;
  double kappa = 0.8;
  double t0 = 12;
  unsigned int init_buffer = 6;
  unsigned int term_buffer = 4;
  unsigned int window = 5;
};

enum class metric_kind { unit, diag, dense };

// One service; metric is null for the unit members. Writes chain 0 of out.
using service_call = std::function<int(
    velk::model::model_base& model, const velk::io::var_context& init,
    const velk::io::var_context* metric, const settings& s, message_log& log,
    chain_outputs& out)>;

struct hmc_member {
  const char* name;
  metric_kind metric;
  bool nuts;
  bool adaptive;
  service_call call;
};

inline std::vector<hmc_member> hmc_members() {
  namespace vs = velk::services::sample;
  static velk::callbacks::interrupt interrupt;
  using M = velk::model::model_base;
  using C = velk::io::var_context;
  using L = message_log;
  using O = chain_outputs;
  constexpr metric_kind unit = metric_kind::unit;
  constexpr metric_kind diag = metric_kind::diag;
  constexpr metric_kind dense = metric_kind::dense;
  return {
      {"hmc_nuts_unit_e", unit, true, false,
       [](M& m, const C& init, const C*, const settings& s, L& log, O& o) {
         return vs::hmc_nuts_unit_e(
             m, init, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.max_depth, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_nuts_diag_e", diag, true, false,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_nuts_diag_e(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.max_depth, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_nuts_dense_e", dense, true, false,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_nuts_dense_e(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.max_depth, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_nuts_unit_e_adapt", unit, true, true,
       [](M& m, const C& init, const C*, const settings& s, L& log, O& o) {
         return vs::hmc_nuts_unit_e_adapt(
             m, init, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.max_depth, s.delta, s.gamma, s.kappa, s.t0,
             interrupt, log, o.init[0], o.sample[0], o.diagnostic[0],
             o.metric[0]);
       }},
      {"hmc_nuts_diag_e_adapt", diag, true, true,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_nuts_diag_e_adapt(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.max_depth, s.delta, s.gamma, s.kappa, s.t0,
             s.init_buffer, s.term_buffer, s.window, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0], o.metric[0]);
       }},
      {"hmc_nuts_dense_e_adapt", dense, true, true,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_nuts_dense_e_adapt(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.max_depth, s.delta, s.gamma, s.kappa, s.t0,
             s.init_buffer, s.term_buffer, s.window, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0], o.metric[0]);
       }},
      {"hmc_static_unit_e", unit, false, false,
       [](M& m, const C& init, const C*, const settings& s, L& log, O& o) {
         return vs::hmc_static_unit_e(
             m, init, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.int_time, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_static_diag_e", diag, false, false,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_static_diag_e(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.int_time, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_static_dense_e", dense, false, false,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_static_dense_e(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.int_time, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_static_unit_e_adapt", unit, false, true,
       [](M& m, const C& init, const C*, const settings& s, L& log, O& o) {
         return vs::hmc_static_unit_e_adapt(
             m, init, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.int_time, s.delta, s.gamma, s.kappa, s.t0,
             interrupt, log, o.init[0], o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_static_diag_e_adapt", diag, false, true,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_static_diag_e_adapt(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.int_time, s.delta, s.gamma, s.kappa, s.t0,
             s.init_buffer, s.term_buffer, s.window, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
      {"hmc_static_dense_e_adapt", dense, false, true,
       [](M& m, const C& init, const C* metric, const settings& s, L& log,
          O& o) {
         return vs::hmc_static_dense_e_adapt(
             m, init, *metric, s.seed, s.chain, s.init_radius, s.num_warmup,
             s.num_samples, s.thin, s.save_warmup, s.refresh, s.stepsize,
             s.stepsize_jitter, s.int_time, s.delta, s.gamma, s.kappa, s.t0,
             s.init_buffer, s.term_buffer, s.window, interrupt, log, o.init[0],
             o.sample[0], o.diagnostic[0]);
       }},
  };
}

}  // namespace velk_test

#endif
