// Time per ADVI iteration (the gradient estimate from grad_samples = 1 draw
// and the adaptive step) and per ELBO estimate (elbo_samples = 100 draws),
// mean-field against full-rank: on the korvex model with the realistic
// example (2 conditions x 20 subjects x 200 trials), and on an independent
// normal target of growing dimension whose gradient costs O(d), so that the
// families' own O(d) and O(d^2) work shows. Each is set beside the time of
// one bare gradient (one ELBO draw costs one double evaluation) and the
// summary prints the iteration's overhead over it.
//
// Then whole service calls with the command line's defaults on the korvex
// model with the realistic example, timed phase by phase from the moments
// their progress messages arrive: the step-size adaptation (from "Begin eta
// adaptation." to "Begin stochastic gradient ascent."), the ascent, and
// the output rows, against the whole call. The output goes through stream
// writers into memory, formatted as the driver's files would be.

#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>
#include <velk/model/model_functional.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/services/advi/fullrank.hpp>
#include <velk/services/advi/meanfield.hpp>
#include <velk/variational/adaptive_step.hpp>
#include <velk/variational/advi.hpp>
#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <benchmark/benchmark.h>
#include <boost/random/mixmax.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvex_bench::realistic_model;
using korvex_bench::realistic_point_eigen;
using velk::model::model_base;
using velk::variational::normal_fullrank;
using velk::variational::normal_meanfield;

// -0.5 * sum x^2 over d coordinates: a gradient of d tape nodes.
class iid_normal_model final
    : public velk::model::model_base_crtp<iid_normal_model> {
 public:
  explicit iid_normal_model(std::size_t d) { num_unconstrained = d; }
  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }
  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI&, std::ostream*) const {
    typename VecR::value_type lp(0.0);
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      lp += -0.5 * (x[k] * x[k]);
    return lp;
  }
  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      out[k] = x[k];
  }
  std::string model_name() const override { return "iid_normal"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& n, bool, bool) const override {
    n = {"x"};
  }
  void get_dims(std::vector<std::vector<std::size_t>>& d, bool,
                bool) const override {
    d = {{num_unconstrained}};
  }
  void constrained_param_names(std::vector<std::string>&, bool,
                               bool) const override {}
  void unconstrained_param_names(std::vector<std::string>&, bool,
                                 bool) const override {}
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd& p,
                       std::ostream*) const override {
    p = Eigen::VectorXd::Zero(num_unconstrained);
  }
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>& p, std::ostream*) const override {
    p.assign(num_unconstrained, 0.0);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream*) const override {
    p = c;
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream*) const override {
    p = c;
  }
};

model_base& iid_normal(std::size_t d) {
  static std::map<std::size_t, std::unique_ptr<iid_normal_model>> models;
  auto& m = models[d];
  if (!m) m = std::make_unique<iid_normal_model>(d);
  return *m;
}

// Near where a fit of the korvex model lies (log scales around -3.5,
// bonus weights around 0), as in the log-density benchmark.
Eigen::VectorXd start_point(const model_base& m, bool korvex) {
  if (!korvex)
    return Eigen::VectorXd::Zero(static_cast<Eigen::Index>(m.num_params_r()));
  return realistic_point_eigen(m);
}

model_base& pick(int d) {
  return d == 0 ? realistic_model() : iid_normal(static_cast<std::size_t>(d));
}

// One ascent iteration as the ascent takes it. A small step keeps the
// family near the start over the benchmark's many iterations.
template <class Q>
void iteration(benchmark::State& state) {
  model_base& model = pick(static_cast<int>(state.range(0)));
  Eigen::VectorXd params = start_point(model, state.range(0) == 0);
  boost::random::mixmax rng(0, 1, 1, 0);
  velk::callbacks::logger logger;
  const velk::variational::advi<model_base, Q, boost::random::mixmax> advi(
      model, params, rng, 1, 100, 100, 1);
  Q q(params), grad(model.num_params_r()), avg(model.num_params_r());
  int t = 1;
  for (auto _ : state) {
    advi.calc_ELBO_grad(q, grad, logger);
    velk::variational::internal::adaptive_step(q, grad, avg, 0.01, t++);
  }
  state.counters["d"] = static_cast<double>(model.num_params_r());
}

template <class Q>
void elbo(benchmark::State& state) {
  model_base& model = pick(static_cast<int>(state.range(0)));
  Eigen::VectorXd params = start_point(model, state.range(0) == 0);
  boost::random::mixmax rng(0, 1, 1, 0);
  velk::callbacks::logger logger;
  const velk::variational::advi<model_base, Q, boost::random::mixmax> advi(
      model, params, rng, 1, 100, 100, 1);
  const Q q(params);
  for (auto _ : state) benchmark::DoNotOptimize(advi.calc_ELBO(q, logger));
  state.counters["d"] = static_cast<double>(model.num_params_r());
}

void gradient(benchmark::State& state) {
  model_base& model = pick(static_cast<int>(state.range(0)));
  const Eigen::VectorXd params = start_point(model, state.range(0) == 0);
  velk::model::model_functional<model_base> f(model, nullptr);
  double lp = 0;
  Eigen::VectorXd g;
  for (auto _ : state) {
    velk::math::gradient(f, params, lp, g);
    benchmark::DoNotOptimize(lp);
  }
}

// Argument 0 is the korvex model; others are the dimension of the normal.
void dimensions(benchmark::internal::Benchmark* b) {
  for (int d : {0, 10, 100, 400, 1000}) b->Arg(d);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(gradient)->Apply(dimensions);
BENCHMARK_TEMPLATE(iteration, normal_meanfield)->Apply(dimensions);
BENCHMARK_TEMPLATE(iteration, normal_fullrank)->Apply(dimensions);
BENCHMARK_TEMPLATE(elbo, normal_meanfield)->Apply(dimensions);
BENCHMARK_TEMPLATE(elbo, normal_fullrank)->Apply(dimensions);

// Notes when the first message starting with each watched text arrives.
class phase_clock : public velk::callbacks::logger {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr const char* adaptation = "Begin eta adaptation.";
  static constexpr const char* ascent = "Begin stochastic gradient ascent.";
  static constexpr const char* drawing = "Drawing a sample of size ";
  std::map<std::string, clock::time_point> marks;

  void info(const std::string& m) override { mark(m); }
  void info(const std::stringstream& m) override { mark(m.str()); }

  double seconds(const char* from, const char* to) const {
    return std::chrono::duration<double>(marks.at(to) - marks.at(from))
        .count();
  }

 private:
  void mark(const std::string& m) {
    for (const char* w : {adaptation, ascent, drawing})
      if (m.rfind(w, 0) == 0 && marks.count(w) == 0) marks[w] = clock::now();
  }
};

// Counts the trace's rows: the ascent's iterations are eval_elbo times
// as many, up to the last evaluation.
class row_counter : public velk::callbacks::writer {
 public:
  int rows = 0;
  void operator()(const std::vector<double>&) override { ++rows; }
};

template <class Service>
void service(benchmark::State& state, Service run) {
  model_base& model = realistic_model();
  double total = 0, adapt = 0, ascent = 0, output = 0, evaluations = 0;
  for (auto _ : state) {
    phase_clock logger;
    std::ostringstream output_text;
    velk::callbacks::stream_writer output_writer(output_text, "# ");
    row_counter trace;
    velk::callbacks::writer init_writer;
    velk::callbacks::interrupt interrupt;
    const velk::io::empty_var_context init;
    const auto start = phase_clock::clock::now();
    // seed, id 1, radius 2; grad_samples 1, elbo_samples 100, iter 10000,
    // tol_rel_obj 0.01, eta 1, adaptation over 50 iterations, ELBO every
    // 100, 1000 draws.
    const int code = run(model, init, 20240611u, 1u, 2.0, 1, 100, 10000, 0.01,
                         1.0, true, 50, 100, 1000, interrupt, logger,
                         init_writer, output_writer, trace);
    const auto stop = phase_clock::clock::now();
    if (code != 0) {
      state.SkipWithError("the service failed");
      return;
    }
    total += std::chrono::duration<double>(stop - start).count();
    adapt += logger.seconds(phase_clock::adaptation, phase_clock::ascent);
    ascent += logger.seconds(phase_clock::ascent, phase_clock::drawing);
    output += std::chrono::duration<double>(
                  stop - logger.marks.at(phase_clock::drawing))
                  .count();
    evaluations += trace.rows;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["total_s"] = total / n;
  state.counters["adapt_s"] = adapt / n;
  state.counters["ascent_s"] = ascent / n;
  state.counters["output_s"] = output / n;
  state.counters["adapt_share"] = adapt / total;
  state.counters["ascent_iter"] = 100 * evaluations / n;
}

void service_meanfield(benchmark::State& state) {
  service(state, velk::services::experimental::advi::meanfield<model_base>);
}
void service_fullrank(benchmark::State& state) {
  service(state, velk::services::experimental::advi::fullrank<model_base>);
}
BENCHMARK(service_meanfield)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(service_fullrank)->Unit(benchmark::kMillisecond)->Iterations(3);

class summary_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  std::map<std::string, std::map<std::string, double>> counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        seconds[r.benchmark_name()] =
            r.real_accumulated_time / static_cast<double>(r.iterations);
        for (const auto& c : r.counters)
          counters[r.benchmark_name()][c.first] = c.second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double get(const std::string& name) const {
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0.0 : it->second * 1e6;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  summary_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\n%-14s %9s | %9s %6s %9s %6s | %10s %10s  (us; ratio = iteration / "
      "gradient)\n",
      "target", "gradient", "mf iter", "ratio", "fr iter", "ratio", "mf ELBO",
      "fr ELBO");
  for (int d : {0, 10, 100, 400, 1000}) {
    const std::string arg = "/" + std::to_string(d);
    const double g = reporter.get("gradient" + arg);
    if (g == 0.0) continue;
    const double mf = reporter.get("iteration<normal_meanfield>" + arg);
    const double fr = reporter.get("iteration<normal_fullrank>" + arg);
    const std::string name =
        d == 0 ? std::string("korvex (d=") +
                     std::to_string(realistic_model().num_params_r()) + ")"
               : "normal d=" + std::to_string(d);
    std::printf("%-14s %9.2f | %9.2f %6.2f %9.2f %6.2f | %10.1f %10.1f\n",
                name.c_str(), g, mf, mf / g, fr, fr / g,
                reporter.get("elbo<normal_meanfield>" + arg),
                reporter.get("elbo<normal_fullrank>" + arg));
  }
  std::printf(
      "\nservice, defaults, korvex realistic (s): %8s %8s %8s %8s %11s %8s\n",
      "total", "adapt", "ascent", "output", "adapt share", "ascent it");
  for (const char* name : {"service_meanfield", "service_fullrank"}) {
    const auto it = reporter.counters.find(std::string(name) + "/iterations:3");
    if (it == reporter.counters.end()) continue;
    const auto& c = it->second;
    std::printf("%-40s %8.3f %8.3f %8.3f %8.3f %10.1f%% %8.0f\n", name,
                c.at("total_s"), c.at("adapt_s"), c.at("ascent_s"),
                c.at("output_s"), 100 * c.at("adapt_share"),
                c.at("ascent_iter"));
  }
  benchmark::Shutdown();
  return 0;
}
