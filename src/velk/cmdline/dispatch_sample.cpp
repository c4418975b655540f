// The sample branch of the method dispatch: fixed_param, and the twelve
// Hamiltonian services by engine, adaptation and metric.
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/services/sample/fixed_param.hpp>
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

#include <memory>
#include <utility>
#include <vector>

namespace cmdvelk {

namespace {

namespace svc = velk::services::sample;
using contexts = std::vector<std::shared_ptr<velk::io::var_context>>;

// The settings of one Hamiltonian run as the tree gives them.
struct hmc_run {
  // The scalar members without an initializer hold nothing defined until run_sample assigns them,
  // which it does before the struct reaches run_nuts or run_static. The fixed_param branch fills
  // only some of them and passes on just num_samples and thin.
  int num_warmup;
  int num_samples;
  int thin;
  bool save_warmup;
  // Selects between the adapting and the fixed services in run_nuts and run_static; the members
  // delta to window below are read from the tree only when it is true.
  bool adapt;
  // One of dense_e, diag_e or unit_e by the time a service is chosen; run_sample turns other names
  // away.
  std::string metric;
  // Read only when metric_file is given; then the dense and diagonal
  // services start from it.
  contexts metric_contexts;
  double stepsize;
  double stepsize_jitter;
  // Of max_depth and int_time, only the member of the chosen engine is filled; the other stays 0
  // and is not passed to a service.
  int max_depth = 0;    // nuts
  double int_time = 0;  // static
  double delta = 0, gamma = 0, kappa = 0, t0 = 0;
  unsigned int init_buffer = 0, term_buffer = 0, window = 0;
};

// Callers write the message to s.msg first. The attribute tells the compiler that control does not
// come back, so no return is needed after a call.
[[noreturn]] void refuse(run_state& s) {
  throw std::invalid_argument(s.msg.str());
}

// The dense and diagonal services come in pairs of overloads, with and
// without the inverse-metric contexts; these call either form of the
// service, given as a generic lambda over its overload set.
template <typename Service>
int nuts_adapt(run_state& s, const hmc_run& r, Service service) {
  // An empty vector selects the overload without contexts. Apart from that argument the two calls
  // pass the same values in the same order, so a change to one belongs in the other too.
  if (!r.metric_contexts.empty())
    return service(s.model, s.num_chains, s.init_contexts, r.metric_contexts,
                   s.seed, s.id, s.init_radius, r.num_warmup, r.num_samples,
                   r.thin, r.save_warmup, s.refresh, r.stepsize,
                   r.stepsize_jitter, r.max_depth, r.delta, r.gamma, r.kappa,
                   r.t0, r.init_buffer, r.term_buffer, r.window, s.interrupt,
                   s.logger, s.init_writers, s.sample,
                   s.diagnostic_csv, s.metric);
  return service(s.model, s.num_chains, s.init_contexts, s.seed, s.id,
                 s.init_radius, r.num_warmup, r.num_samples, r.thin,
                 r.save_warmup, s.refresh, r.stepsize, r.stepsize_jitter,
                 r.max_depth, r.delta, r.gamma, r.kappa, r.t0, r.init_buffer,
                 r.term_buffer, r.window, s.interrupt, s.logger,
                 s.init_writers, s.sample, s.diagnostic_csv, s.metric);
}

// Counterpart of nuts_adapt for runs without adaptation: the settings from delta to window are
// left out, and so are the metric writers, as there is no adapted metric to save.
template <typename Service>
int nuts_fixed(run_state& s, const hmc_run& r, Service service) {
  if (!r.metric_contexts.empty())
    return service(s.model, s.num_chains, s.init_contexts, r.metric_contexts,
                   s.seed, s.id, s.init_radius, r.num_warmup, r.num_samples,
                   r.thin, r.save_warmup, s.refresh, r.stepsize,
                   r.stepsize_jitter, r.max_depth, s.interrupt, s.logger,
                   s.init_writers, s.sample, s.diagnostic_csv);
  return service(s.model, s.num_chains, s.init_contexts, s.seed, s.id,
                 s.init_radius, r.num_warmup, r.num_samples, r.thin,
                 r.save_warmup, s.refresh, r.stepsize, r.stepsize_jitter,
                 r.max_depth, s.interrupt, s.logger, s.init_writers,
                 s.sample, s.diagnostic_csv);
}

// One chain: the static services take the first of every vector.
template <typename Service>
int static_adapt(run_state& s, const hmc_run& r, Service service) {
  // The contexts are dereferenced here, unlike in the NUTS helpers, which pass the vectors whole.
  // The metric writers are not passed, in line with check_metric_request, which refuses
  // save_metric for the static engine.
  if (!r.metric_contexts.empty())
    return service(s.model, *s.init_contexts[0], *r.metric_contexts[0],
                   s.seed, s.id, s.init_radius, r.num_warmup, r.num_samples,
                   r.thin, r.save_warmup, s.refresh, r.stepsize,
                   r.stepsize_jitter, r.int_time, r.delta, r.gamma, r.kappa,
                   r.t0, r.init_buffer, r.term_buffer, r.window, s.interrupt,
                   s.logger, s.init_writers[0], s.sample[0],
                   s.diagnostic_csv[0]);
  return service(s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius,
                 r.num_warmup, r.num_samples, r.thin, r.save_warmup,
                 s.refresh, r.stepsize, r.stepsize_jitter, r.int_time,
                 r.delta, r.gamma, r.kappa, r.t0, r.init_buffer,
                 r.term_buffer, r.window, s.interrupt, s.logger,
                 s.init_writers[0], s.sample[0], s.diagnostic_csv[0]);
}

template <typename Service>
int static_fixed(run_state& s, const hmc_run& r, Service service) {
  if (!r.metric_contexts.empty())
    return service(s.model, *s.init_contexts[0], *r.metric_contexts[0],
                   s.seed, s.id, s.init_radius, r.num_warmup, r.num_samples,
                   r.thin, r.save_warmup, s.refresh, r.stepsize,
                   r.stepsize_jitter, r.int_time, s.interrupt, s.logger,
                   s.init_writers[0], s.sample[0], s.diagnostic_csv[0]);
  return service(s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius,
                 r.num_warmup, r.num_samples, r.thin, r.save_warmup,
                 s.refresh, r.stepsize, r.stepsize_jitter, r.int_time,
                 s.interrupt, s.logger, s.init_writers[0],
                 s.sample[0], s.diagnostic_csv[0]);
}

// Expects r.metric to be checked already: dense_e and diag_e are tested by name and whatever
// remains runs as unit_e. The result is the code of the service.
int run_nuts(run_state& s, const hmc_run& r) {
  if (r.adapt) {
    // The name of an overload set cannot be passed on its own when the parameter type is deduced,
    // so the lambda wraps it and the overload is picked inside from the number and types of the
    // arguments. Forwarding keeps the writers and the model as references rather than copies.
    if (r.metric == "dense_e")
      return nuts_adapt(s, r, [](auto&&... a) {
        return svc::hmc_nuts_dense_e_adapt(std::forward<decltype(a)>(a)...);
      });
    if (r.metric == "diag_e")
      return nuts_adapt(s, r, [](auto&&... a) {
        return svc::hmc_nuts_diag_e_adapt(std::forward<decltype(a)>(a)...);
      });
    // No metric contexts apply to a unit metric, so this service is called directly and not
    // through nuts_adapt. init_buffer, term_buffer and window are not part of the call.
    return svc::hmc_nuts_unit_e_adapt(
        s.model, s.num_chains, s.init_contexts, s.seed, s.id, s.init_radius,
        r.num_warmup, r.num_samples, r.thin, r.save_warmup, s.refresh,
        r.stepsize, r.stepsize_jitter, r.max_depth, r.delta, r.gamma, r.kappa,
        r.t0, s.interrupt, s.logger, s.init_writers, s.sample,
        s.diagnostic_csv, s.metric);
  }
  if (r.metric == "dense_e")
    return nuts_fixed(s, r, [](auto&&... a) {
      return svc::hmc_nuts_dense_e(std::forward<decltype(a)>(a)...);
    });
  if (r.metric == "diag_e")
    return nuts_fixed(s, r, [](auto&&... a) {
      return svc::hmc_nuts_diag_e(std::forward<decltype(a)>(a)...);
    });
  return svc::hmc_nuts_unit_e(s.model, s.num_chains, s.init_contexts, s.seed,
                              s.id, s.init_radius, r.num_warmup,
                              r.num_samples, r.thin, r.save_warmup, s.refresh,
                              r.stepsize, r.stepsize_jitter, r.max_depth,
                              s.interrupt, s.logger, s.init_writers,
                              s.sample, s.diagnostic_csv);
}

// Same decision order as run_nuts, with int_time in place of max_depth and a single chain.
// Treating the last case as unit_e again rests on the check in run_sample.
int run_static(run_state& s, const hmc_run& r) {
  if (r.adapt) {
    if (r.metric == "dense_e")
      return static_adapt(s, r, [](auto&&... a) {
        return svc::hmc_static_dense_e_adapt(std::forward<decltype(a)>(a)...);
      });
    if (r.metric == "diag_e")
      return static_adapt(s, r, [](auto&&... a) {
        return svc::hmc_static_diag_e_adapt(std::forward<decltype(a)>(a)...);
      });
    return svc::hmc_static_unit_e_adapt(
        s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius,
        r.num_warmup, r.num_samples, r.thin, r.save_warmup, s.refresh,
        r.stepsize, r.stepsize_jitter, r.int_time, r.delta, r.gamma, r.kappa,
        r.t0, s.interrupt, s.logger, s.init_writers[0], s.sample[0],
        s.diagnostic_csv[0]);
  }
  if (r.metric == "dense_e")
    return static_fixed(s, r, [](auto&&... a) {
      return svc::hmc_static_dense_e(std::forward<decltype(a)>(a)...);
    });
  if (r.metric == "diag_e")
    return static_fixed(s, r, [](auto&&... a) {
      return svc::hmc_static_diag_e(std::forward<decltype(a)>(a)...);
    });
  return svc::hmc_static_unit_e(
      s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius, r.num_warmup,
      r.num_samples, r.thin, r.save_warmup, s.refresh, r.stepsize,
      r.stepsize_jitter, r.int_time, s.interrupt, s.logger, s.init_writers[0],
      s.sample[0], s.diagnostic_csv[0]);
}

}  // namespace

// Refuses save_metric=1 where no adapted metric would come out, by throwing with the reason. A run
// of another method, or one without save_metric, passes through untouched.
void check_metric_request(run_state& s) {
  argument_parser& p = s.parser;
  // The order matters: the save_metric path lies under method sample, so it is looked up only
  // after method_is has confirmed that method.
  if (!method_is(p, "sample")
      || !get_arg_val<bool>(p, "method", "sample", "adapt", "save_metric"))
    return;
  if (!get_arg_val<bool>(p, "method", "sample", "adapt", "engaged")) {
    s.msg << "Saving the adapted metric (save_metric=1) can only be enabled "
             "when adaptation is engaged (adapt engaged=1)"
          << std::endl;
    refuse(s);
  }
  // A non-null result is taken to mean that fixed_param is the chosen algorithm.
  if (get_arg(p, "method", "sample", "algorithm", "fixed_param") != nullptr) {
    s.msg << "Saving the adapted metric (save_metric=1) is unavailable for "
             "the fixed_param sampler, which adapts no metric."
          << std::endl;
    refuse(s);
  }
  // Adaptation may well be engaged here, yet static_adapt hands no metric writer to its services.
  if (get_arg(p, "method", "sample", "algorithm", "hmc", "engine", "static")
      != nullptr) {
    s.msg << "Saving the adapted metric (save_metric=1) is unavailable for "
             "the 'static' HMC engine."
          << std::endl;
    refuse(s);
  }
}

namespace internal {

// Reads the tree into an hmc_run, leaving with 1 for a choice it does not handle and with an
// exception for settings that contradict each other, and opens the outputs just before a service
// is called.
int run_sample(run_state& s) {
  argument_parser& p = s.parser;
  hmc_run r;
  r.num_warmup = get_arg_val<int>(p, "method", "sample", "num_warmup");
  r.num_samples = get_arg_val<int>(p, "method", "sample", "num_samples");
  r.thin = get_arg_val<int>(p, "method", "sample", "thin");
  r.save_warmup = get_arg_val<bool>(p, "method", "sample", "save_warmup");
  const std::string algorithm
      = list_value(p, "method", "sample", "algorithm");
  r.adapt = get_arg_val<bool>(p, "method", "sample", "adapt", "engaged");

  // Handled before the warmup check, so num_warmup=0 with adaptation engaged is accepted for
  // fixed_param, which takes neither setting.
  if (algorithm == "fixed_param") {
    s.open_outputs();
    return svc::fixed_param(
        s.model, s.num_chains, s.init_contexts, s.seed, s.id, s.init_radius,
        r.num_samples, r.thin, s.refresh, s.interrupt, s.logger,
        s.init_writers, s.sample, s.diagnostic_csv);
  }
  // num_warmup=0 is refused with engaged=1, as adaptation happens during warmup, but goes through
  // with engaged=0.
  if (r.num_warmup == 0 && r.adapt) {
    s.msg << "The number of warmup samples (num_warmup) must be greater than "
          << "zero if adaptation is enabled." << std::endl;
    refuse(s);
  }
  if (algorithm != "hmc") return 1;

  r.metric = list_value(p, "method", "sample", "algorithm", "hmc", "metric");
  const std::string metric_file = get_arg_val<std::string>(
      p, "method", "sample", "algorithm", "hmc", "metric_file");
  // The file is read whatever the metric, unit_e included, so an exception from reading it comes
  // before the outputs are opened. Without a file the vector stays empty, which selects the
  // overloads without contexts.
  if (!metric_file.empty())
    r.metric_contexts = get_metric_contexts(metric_file, s.num_chains, s.id);
  r.stepsize = get_arg_val<double>(p, "method", "sample", "algorithm", "hmc",
                                   "stepsize");
  r.stepsize_jitter = get_arg_val<double>(p, "method", "sample", "algorithm",
                                          "hmc", "stepsize_jitter");
  const std::string engine
      = list_value(p, "method", "sample", "algorithm", "hmc", "engine");
  // max_depth and int_time lie under their own engine in the tree, so only the one of the chosen
  // engine is looked up. After this chain, engine is either nuts or static.
  if (engine == "nuts")
    r.max_depth = get_arg_val<int>(p, "method", "sample", "algorithm", "hmc",
                                   "engine", "nuts", "max_depth");
  else if (engine == "static")
    r.int_time = get_arg_val<double>(p, "method", "sample", "algorithm",
                                     "hmc", "engine", "static", "int_time");
  else
    return 1;

  if (r.adapt) {
    r.delta = get_arg_val<double>(p, "method", "sample", "adapt", "delta");
    r.gamma = get_arg_val<double>(p, "method", "sample", "adapt", "gamma");
    r.kappa = get_arg_val<double>(p, "method", "sample", "adapt", "kappa");
    r.t0 = get_arg_val<double>(p, "method", "sample", "adapt", "t0");
    r.init_buffer = get_arg_val<unsigned int>(p, "method", "sample", "adapt",
                                              "init_buffer");
    r.term_buffer = get_arg_val<unsigned int>(p, "method", "sample", "adapt",
                                              "term_buffer");
    r.window
        = get_arg_val<unsigned int>(p, "method", "sample", "adapt", "window");
  }
  // run_nuts and run_static treat a name other than dense_e and diag_e as unit_e, so an unhandled
  // one has to stop here.
  if (r.metric != "dense_e" && r.metric != "diag_e" && r.metric != "unit_e")
    return 1;
  // A unit metric has nothing to read from the file.
  if (r.metric == "unit_e") r.metric_contexts.clear();

  s.open_outputs();
  return engine == "nuts" ? run_nuts(s, r) : run_static(s, r);
}

}  // namespace internal
}  // namespace cmdvelk
