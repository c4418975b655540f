#ifndef VELK_TESTS_SUPPORT_HMC_SERVICE_CALL_HPP
#define VELK_TESTS_SUPPORT_HMC_SERVICE_CALL_HPP

// The twelve Hamiltonian sampling services called from named settings, for
// one chain and for several, with and without inverse-metric contexts. The
// services take 20 to 28 positional arguments; their order is written here
// once, so that a test or benchmark names what it sets and every caller
// passes the same value to the same parameter.
//
// Only velk headers are included, so that the benchmarks can include this
// file by its path.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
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

// The numeric settings of a Hamiltonian run, each with the command line's
// default; the seed, which the command line draws at random, is fixed. A
// service ignores the members it does not take.
struct hmc_service_settings {
  unsigned int seed = 0;
  unsigned int chain = 1;  // the first chain's id for several chains
  double init_radius = 2;
  int num_warmup = 1000;
  int num_samples = 1000;
  int thin = 1;
  bool save_warmup = false;
  int refresh = 100;
  double stepsize = 1;
  double stepsize_jitter = 0;
  int max_depth = 10;                  // No-U-Turn
  double int_time = 6.28318530717959;  // static
  double delta = 0.8;                  // step-size adaptation
  double gamma = 0.05;
  double kappa = 0.75;
  double t0 = 10;
  unsigned int init_buffer = 75;  // metric adaptation
  unsigned int term_buffer = 50;
  unsigned int window = 25;
};

enum class metric_kind { unit, diag, dense };

// One of the twelve services: its name, engine, metric and whether it adapts.
struct hmc_service {
  const char* name;
  bool nuts;
  metric_kind metric;
  bool adaptive;
};

inline const std::vector<hmc_service>& hmc_services() {
  using K = metric_kind;
  static const std::vector<hmc_service> services = {
      {"hmc_nuts_unit_e", true, K::unit, false},
      {"hmc_nuts_diag_e", true, K::diag, false},
      {"hmc_nuts_dense_e", true, K::dense, false},
      {"hmc_nuts_unit_e_adapt", true, K::unit, true},
      {"hmc_nuts_diag_e_adapt", true, K::diag, true},
      {"hmc_nuts_dense_e_adapt", true, K::dense, true},
      {"hmc_static_unit_e", false, K::unit, false},
      {"hmc_static_diag_e", false, K::diag, false},
      {"hmc_static_dense_e", false, K::dense, false},
      {"hmc_static_unit_e_adapt", false, K::unit, true},
      {"hmc_static_diag_e_adapt", false, K::diag, true},
      {"hmc_static_dense_e_adapt", false, K::dense, true},
  };
  return services;
}

inline const hmc_service& hmc_service_named(const std::string& name) {
  for (const hmc_service& service : hmc_services())
    if (name == service.name) return service;
  throw std::out_of_range("no sampling service named " + name);
}

using var_contexts = std::vector<std::shared_ptr<velk::io::var_context>>;

namespace hmc_call {

template <bool Nuts, metric_kind Metric, bool Adaptive>
struct shape {
  static constexpr bool nuts = Nuts;
  static constexpr metric_kind metric = Metric;
  static constexpr bool adaptive = Adaptive;
  // Only the adaptive No-U-Turn services write the adapted metric.
  static constexpr bool metric_writer = Nuts && Adaptive;
};

// The settings in the services' order, from the seed to the last window
// setting: the ones every service takes, then the engine's, then the
// step-size adaptation's, then the metric adaptation's.
template <class Shape>
auto settings_arguments(const hmc_service_settings& s) {
  auto common =
      std::tie(s.seed, s.chain, s.init_radius, s.num_warmup, s.num_samples,
               s.thin, s.save_warmup, s.refresh, s.stepsize, s.stepsize_jitter);
  auto engine = [&] {
    if constexpr (Shape::nuts)
      return std::tie(s.max_depth);
    else
      return std::tie(s.int_time);
  }();
  auto adaptation = [&] {
    if constexpr (Shape::adaptive)
      return std::tie(s.delta, s.gamma, s.kappa, s.t0);
    else
      return std::tuple<>();
  }();
  auto windows = [&] {
    if constexpr (Shape::adaptive && Shape::metric != metric_kind::unit)
      return std::tie(s.init_buffer, s.term_buffer, s.window);
    else
      return std::tuple<>();
  }();
  return std::tuple_cat(common, engine, adaptation, windows);
}

// The callbacks that end every argument list, the metric writer where the
// service takes one.
template <class Shape, class Init, class Sample, class Diagnostic, class Metric>
auto callback_arguments(velk::callbacks::interrupt& interrupt,
                        velk::callbacks::logger& logger, Init& init_writer,
                        Sample& sample_writer, Diagnostic& diagnostic_writer,
                        Metric& metric_writer) {
  auto always = std::tie(interrupt, logger, init_writer, sample_writer,
                         diagnostic_writer);
  if constexpr (Shape::metric_writer)
    return std::tuple_cat(always, std::tie(metric_writer));
  else
    return always;
}

// Calls f(shape, service) with the service's shape and the service
// itself as a callable over its overloads.
template <class Visit>
int visit(const hmc_service& service, Visit&& f) {
  namespace vs = velk::services::sample;
  using K = metric_kind;
  const K m = service.metric;
  if (service.nuts && !service.adaptive) {
    if (m == K::unit)
      return f(shape<true, K::unit, false>{}, [](auto&&... a) {
        return vs::hmc_nuts_unit_e(std::forward<decltype(a)>(a)...);
      });
    if (m == K::diag)
      return f(shape<true, K::diag, false>{}, [](auto&&... a) {
        return vs::hmc_nuts_diag_e(std::forward<decltype(a)>(a)...);
      });
    return f(shape<true, K::dense, false>{}, [](auto&&... a) {
      return vs::hmc_nuts_dense_e(std::forward<decltype(a)>(a)...);
    });
  }
  if (service.nuts) {
    if (m == K::unit)
      return f(shape<true, K::unit, true>{}, [](auto&&... a) {
        return vs::hmc_nuts_unit_e_adapt(std::forward<decltype(a)>(a)...);
      });
    if (m == K::diag)
      return f(shape<true, K::diag, true>{}, [](auto&&... a) {
        return vs::hmc_nuts_diag_e_adapt(std::forward<decltype(a)>(a)...);
      });
    return f(shape<true, K::dense, true>{}, [](auto&&... a) {
      return vs::hmc_nuts_dense_e_adapt(std::forward<decltype(a)>(a)...);
    });
  }
  if (!service.adaptive) {
    if (m == K::unit)
      return f(shape<false, K::unit, false>{}, [](auto&&... a) {
        return vs::hmc_static_unit_e(std::forward<decltype(a)>(a)...);
      });
    if (m == K::diag)
      return f(shape<false, K::diag, false>{}, [](auto&&... a) {
        return vs::hmc_static_diag_e(std::forward<decltype(a)>(a)...);
      });
    return f(shape<false, K::dense, false>{}, [](auto&&... a) {
      return vs::hmc_static_dense_e(std::forward<decltype(a)>(a)...);
    });
  }
  if (m == K::unit)
    return f(shape<false, K::unit, true>{}, [](auto&&... a) {
      return vs::hmc_static_unit_e_adapt(std::forward<decltype(a)>(a)...);
    });
  if (m == K::diag)
    return f(shape<false, K::diag, true>{}, [](auto&&... a) {
      return vs::hmc_static_diag_e_adapt(std::forward<decltype(a)>(a)...);
    });
  return f(shape<false, K::dense, true>{}, [](auto&&... a) {
    return vs::hmc_static_dense_e_adapt(std::forward<decltype(a)>(a)...);
  });
}

}  // namespace hmc_call

// One chain of the service. inv_metric null calls the form without an
// inverse metric, which only the static diagonal and dense services have;
// the unit services ignore inv_metric. metric_writer is passed where the
// service takes one.
inline int run_hmc_service(
    const hmc_service& service, velk::model::model_base& model,
    const velk::io::var_context& init, const velk::io::var_context* inv_metric,
    const hmc_service_settings& s, velk::callbacks::interrupt& interrupt,
    velk::callbacks::logger& logger, velk::callbacks::writer& init_writer,
    velk::callbacks::writer& sample_writer,
    velk::callbacks::writer& diagnostic_writer,
    velk::callbacks::structured_writer& metric_writer) {
  return hmc_call::visit(service, [&](auto shape, auto call) -> int {
    using S = decltype(shape);
    const auto rest =
        std::tuple_cat(hmc_call::settings_arguments<S>(s),
                       hmc_call::callback_arguments<S>(
                           interrupt, logger, init_writer, sample_writer,
                           diagnostic_writer, metric_writer));
    if constexpr (S::metric == metric_kind::unit) {
      return std::apply(call, std::tuple_cat(std::tie(model, init), rest));
    } else {
      if (inv_metric != nullptr)
        return std::apply(
            call, std::tuple_cat(std::tie(model, init, *inv_metric), rest));
      if constexpr (S::nuts)
        throw std::invalid_argument(std::string(service.name) +
                                    " takes an inverse metric for one chain");
      else
        return std::apply(call, std::tuple_cat(std::tie(model, init), rest));
    }
  });
}

// num_chains chains of a No-U-Turn service (the static services run one
// chain only). inv_metric null calls the form without inverse-metric
// contexts; the unit services ignore inv_metric. metric_writer is passed
// where the service takes it.
template <class InitWriter, class SampleWriter, class DiagnosticWriter,
          class MetricWriter>
int run_hmc_service(const hmc_service& service, velk::model::model_base& model,
                    std::size_t num_chains, const var_contexts& init,
                    const var_contexts* inv_metric,
                    const hmc_service_settings& s,
                    velk::callbacks::interrupt& interrupt,
                    velk::callbacks::logger& logger,
                    std::vector<InitWriter>& init_writer,
                    std::vector<SampleWriter>& sample_writer,
                    std::vector<DiagnosticWriter>& diagnostic_writer,
                    std::vector<MetricWriter>& metric_writer) {
  return hmc_call::visit(service, [&](auto shape, auto call) -> int {
    using S = decltype(shape);
    if constexpr (!S::nuts) {
      throw std::invalid_argument(std::string(service.name) +
                                  " runs one chain only");
    } else {
      const auto rest =
          std::tuple_cat(hmc_call::settings_arguments<S>(s),
                         hmc_call::callback_arguments<S>(
                             interrupt, logger, init_writer, sample_writer,
                             diagnostic_writer, metric_writer));
      if constexpr (S::metric != metric_kind::unit) {
        if (inv_metric != nullptr)
          return std::apply(
              call, std::tuple_cat(
                        std::tie(model, num_chains, init, *inv_metric), rest));
      }
      return std::apply(
          call, std::tuple_cat(std::tie(model, num_chains, init), rest));
    }
  });
}

}  // namespace velk_test

#endif
