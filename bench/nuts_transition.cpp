// One No-U-Turn transition on the korvex model with the realistic example
// (88 parameters) under the unit, diagonal and dense metrics, against
// n_leapfrog gradient evaluations: the share of a transition spent outside
// the model's gradient, (transition - n_leapfrog x gradient) / transition,
// with and without the gradient at the transition's start. A malloc hook
// counts the heap allocations of transitions after the first, split into
// those of the gradient evaluations and those of the kernel itself. The
// dense metric's momenta reuse the Cholesky factor of the inverse metric;
// the cost of factoring afresh on every transition is timed beside it.
// The same transitions on a standard normal of the same dimension, whose
// gradient costs little and allocates nothing in the model, give the
// kernel's own time per leapfrog step with little noise and its own
// allocations exactly.

#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/math/rev.hpp>
#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>
#include <velk/model/gradient.hpp>
#include <velk/model/model_base_crtp.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <benchmark/benchmark.h>
#include <boost/random/normal_distribution.hpp>

#include <Eigen/Cholesky>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

// Every heap allocation of the process passes through these while
// `counting` is set.
namespace {
bool counting = false;
long allocations = 0;
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t n) {
  if (counting) ++allocations;
  return __libc_malloc(n);
}
void* calloc(std::size_t k, std::size_t n) {
  if (counting) ++allocations;
  return __libc_calloc(k, n);
}
void* realloc(void* p, std::size_t n) {
  if (counting) ++allocations;
  return __libc_realloc(p, n);
}
}

namespace {

using korvex_bench::realistic_model;
using korvex_bench::realistic_point_eigen;
using korvex_model_namespace::korvex_model;
using rng_t = boost::random::mixmax;
using velk::model::model_base;

// Per metric: seconds per transition and per gradient evaluation, mean
// n_leapfrog, allocations per transition after the first.
struct figures {
  double transition = 0, gradient = 0, n_leapfrog = 0, allocations = 0;
};
std::map<std::string, figures> results;
double gradient_allocations = 0, normal_gradient_allocations = 0;
double fresh_factor_seconds = 0, cached_momentum_seconds = 0;

// Allocations of one gradient evaluation on the model.
double gradient_allocations_of(const model_base& m, const Eigen::VectorXd& x) {
  velk::callbacks::logger logger;
  double f;
  Eigen::VectorXd g;
  velk::model::gradient(m, x, f, g, logger);
  allocations = 0;
  counting = true;
  for (int i = 0; i < 10; ++i) velk::model::gradient(m, x, f, g, logger);
  counting = false;
  return allocations / 10.0;
}

// The allocations of one gradient evaluation, and its time at the start.
void gradient(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  const Eigen::VectorXd x = realistic_point_eigen(m);
  velk::callbacks::logger logger;
  double f;
  Eigen::VectorXd g;
  velk::model::gradient(m, x, f, g, logger);
  for (auto _ : state) {
    velk::model::gradient(m, x, f, g, logger);
    benchmark::DoNotOptimize(f);
    benchmark::ClobberMemory();
  }
  gradient_allocations = gradient_allocations_of(m, x);
}

// The step size is a quarter of the initial search's from the start, which
// gives the acceptance statistic of about 0.8 that a tuned run aims at.
// Each transition is followed by n_leapfrog gradient evaluations at the
// draw it returned, timed apart, so that both see the same machine load.
template <class Sampler>
void transition(benchmark::State& state, const std::string& name,
                const model_base& m, const Eigen::VectorXd& start) {
  using clock = std::chrono::steady_clock;
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  Sampler sampler(m, rng);
  velk::callbacks::logger logger;
  sampler.set_max_depth(10);
  sampler.z().q = start;
  sampler.init_stepsize(logger);
  sampler.set_nominal_stepsize(0.25 * sampler.get_nominal_stepsize());
  velk::mcmc::sample s(start, 0, 0);
  s = sampler.transition(s, logger);

  double n_leapfrog = 0, transition_seconds = 0, gradient_seconds = 0;
  double accept_stat = 0;
  long transitions = 0;
  std::vector<double> columns;
  double f;
  Eigen::VectorXd g;
  allocations = 0;
  for (auto _ : state) {
    const auto t0 = clock::now();
    counting = true;
    s = sampler.transition(s, logger);
    counting = false;
    const auto t1 = clock::now();
    columns.clear();
    sampler.get_sampler_params(columns);
    const int steps = static_cast<int>(columns[2]);
    for (int i = 0; i < steps; ++i)
      velk::model::gradient(m, s.params(), f, g, logger);
    const auto t2 = clock::now();
    transition_seconds += std::chrono::duration<double>(t1 - t0).count();
    gradient_seconds += std::chrono::duration<double>(t2 - t1).count();
    n_leapfrog += steps;
    accept_stat += s.accept_stat();
    ++transitions;
  }
  figures& r = results[name];
  r.transition = transition_seconds / transitions;
  r.gradient = gradient_seconds / n_leapfrog;
  r.n_leapfrog = n_leapfrog / transitions;
  r.allocations = static_cast<double>(allocations) / transitions;
  state.counters["n_leapfrog"] = r.n_leapfrog;
  state.counters["stepsize"] = sampler.get_nominal_stepsize();
  state.counters["accept_stat"] = accept_stat / transitions;
}

// Momenta under the dense metric with the factor kept, against drawing
// the same normals and factoring the inverse metric every time.
void dense_momentum_cached(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  velk::mcmc::dense_e_metric<model_base, rng_t> metric(m);
  velk::mcmc::dense_e_point z(m.num_params_r());
  rng_t rng = velk::services::util::make_chain_rng(1, 1);
  for (auto _ : state) {
    metric.sample_p(z, rng);
    benchmark::DoNotOptimize(z.p.data());
  }
}

void dense_momentum_fresh_factor(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  velk::mcmc::dense_e_point z(m.num_params_r());
  rng_t rng = velk::services::util::make_chain_rng(1, 1);
  boost::random::normal_distribution<double> unit_normal(0, 1);
  Eigen::LLT<Eigen::MatrixXd> factor(z.inv_metric.rows());
  for (auto _ : state) {
    for (Eigen::Index i = 0; i < z.p.size(); ++i) z.p(i) = unit_normal(rng);
    factor.compute(z.inv_metric);
    factor.matrixU().solveInPlace(z.p);
    benchmark::DoNotOptimize(z.p.data());
  }
}

BENCHMARK(gradient)->Unit(benchmark::kMicrosecond);
// lp = -x.x / 2 as one tape node over arena arrays: the model itself
// allocates nothing.
class standard_normal final
    : public velk::model::model_base_crtp<standard_normal> {
 public:
  explicit standard_normal(std::size_t n) { num_unconstrained = n; }
  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI&, std::ostream*) const {
    if constexpr (std::is_same<typename VecR::value_type, double>::value) {
      double lp = 0;
      for (Eigen::Index i = 0; i < static_cast<Eigen::Index>(x.size()); ++i)
        lp -= 0.5 * x[i] * x[i];
      return lp;
    } else {
      const std::size_t n = x.size();
      auto& arena = velk::math::tape().arena;
      velk::math::vari** xs = arena.template alloc_array<velk::math::vari*>(n);
      double lp = 0;
      for (std::size_t i = 0; i < n; ++i) {
        xs[i] = x[i].vi();
        lp -= 0.5 * x[i].val() * x[i].val();
      }
      // d lp / dx_i = -x_i
      return velk::math::internal::make_callback_var(
          lp, [xs, n](velk::math::vari& r) {
            for (std::size_t i = 0; i < n; ++i)
              xs[i]->adjoint -= xs[i]->value * r.adjoint;
          });
    }
  }
  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR&, VecI&, VecOut&, bool, bool,
                        std::ostream*) const {}

  std::string model_name() const override { return "standard_normal"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>&, bool, bool) const override {}
  void get_dims(std::vector<std::vector<std::size_t>>&, bool,
                bool) const override {}
  void constrained_param_names(std::vector<std::string>&, bool,
                               bool) const override {}
  void unconstrained_param_names(std::vector<std::string>&, bool,
                                 bool) const override {}
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd&,
                       std::ostream*) const override {}
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>&, std::ostream*) const override {}
  void unconstrain_array(const Eigen::VectorXd&, Eigen::VectorXd&,
                         std::ostream*) const override {}
  void unconstrain_array(const std::vector<double>&, std::vector<double>&,
                         std::ostream*) const override {}
};

const standard_normal& normal_model() {
  static const standard_normal m(88);
  return m;
}


template <template <class, class> class Sampler>
void korvex_transition(benchmark::State& state, const std::string& name) {
  const korvex_model& m = realistic_model();
  transition<Sampler<model_base, rng_t>>(state, name, m,
                                         realistic_point_eigen(m));
}

template <template <class, class> class Sampler>
void normal_transition(benchmark::State& state, const std::string& name) {
  normal_gradient_allocations =
      gradient_allocations_of(normal_model(), Eigen::VectorXd::Zero(88));
  transition<Sampler<model_base, rng_t>>(state, name, normal_model(),
                                         Eigen::VectorXd::Zero(88));
}

void transition_unit(benchmark::State& state) {
  korvex_transition<velk::mcmc::unit_e_nuts>(state, "unit");
}
void transition_diag(benchmark::State& state) {
  korvex_transition<velk::mcmc::diag_e_nuts>(state, "diag");
}
void transition_dense(benchmark::State& state) {
  korvex_transition<velk::mcmc::dense_e_nuts>(state, "dense");
}
void normal_transition_unit(benchmark::State& state) {
  normal_transition<velk::mcmc::unit_e_nuts>(state, "normal unit");
}
void normal_transition_diag(benchmark::State& state) {
  normal_transition<velk::mcmc::diag_e_nuts>(state, "normal diag");
}
void normal_transition_dense(benchmark::State& state) {
  normal_transition<velk::mcmc::dense_e_nuts>(state, "normal dense");
}

BENCHMARK(transition_unit)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(transition_diag)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(transition_dense)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(normal_transition_unit)->Unit(benchmark::kMicrosecond);
BENCHMARK(normal_transition_diag)->Unit(benchmark::kMicrosecond);
BENCHMARK(normal_transition_dense)->Unit(benchmark::kMicrosecond);
BENCHMARK(dense_momentum_cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(dense_momentum_fresh_factor)->Unit(benchmark::kMicrosecond);

class figure_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double t =
          r.real_accumulated_time / static_cast<double>(r.iterations);
      const std::string name = r.benchmark_name();
      if (name == "dense_momentum_cached") cached_momentum_seconds = t;
      if (name == "dense_momentum_fresh_factor") fresh_factor_seconds = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  figure_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ngradient: %.1f allocations per evaluation\n",
              gradient_allocations);
  for (const char* name : {"unit", "diag", "dense"}) {
    const figures& c = results[std::string("normal ") + name];
    if (c.transition == 0) continue;
    const double own =
        (c.transition - (c.n_leapfrog + 1) * c.gradient) / (c.n_leapfrog + 1);
    const double own_allocations =
        c.allocations - (c.n_leapfrog + 1) * normal_gradient_allocations;
    std::printf(
        "%-5s on N(0, I): transition %7.1f us  gradient %5.2f us  n_leapfrog "
        "%5.1f  kernel %.3f us per step (%.3f%% of a korvex gradient); "
        "allocations per transition %.2f, %.2f in each gradient, %.3f of the "
        "kernel\n",
        name, c.transition * 1e6, c.gradient * 1e6, c.n_leapfrog, own * 1e6,
        results[name].gradient > 0 ? 100 * own / results[name].gradient : 0,
        c.allocations, normal_gradient_allocations, own_allocations);
  }
  for (const char* name : {"unit", "diag", "dense"}) {
    const figures& f = results[name];
    if (f.transition == 0) continue;
    const double share =
        (f.transition - f.n_leapfrog * f.gradient) / f.transition;
    const double share_start =
        (f.transition - (f.n_leapfrog + 1) * f.gradient) / f.transition;
    const double kernel_allocations =
        f.allocations - (f.n_leapfrog + 1) * gradient_allocations;
    std::printf(
        "%-5s transition %8.1f us  gradient %7.1f us  n_leapfrog %5.1f  "
        "overhead %5.2f%% (%5.2f%% beside the start gradient)  allocations "
        "per transition %.1f, of the kernel %.2f (%.4f per leapfrog step)\n",
        name, f.transition * 1e6, f.gradient * 1e6, f.n_leapfrog, 100 * share,
        100 * share_start, f.allocations, kernel_allocations,
        kernel_allocations / f.n_leapfrog);
  }
  if (fresh_factor_seconds > 0 && results["dense"].transition > 0)
    std::printf(
        "dense momenta: cached factor %.1f us, fresh factor %.1f us "
        "(%.2f%% of a transition)\n",
        cached_momentum_seconds * 1e6, fresh_factor_seconds * 1e6,
        100 * fresh_factor_seconds / results["dense"].transition);
  benchmark::Shutdown();
  return 0;
}
