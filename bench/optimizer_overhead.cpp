// The optimizers on the korvex model for the realistic example (2 x 20 x
// 200, 88 parameters), driven as the optimize service drives them (step()
// until a non-zero code, the command line's default settings):
//  - lbfgs, bfgs: time per iteration, gradient evaluations per iteration and
//    in total, iterations to termination, the termination code, and the
//    share of the run spent outside the model's evaluations (the
//    optimizer's own work: adaptor, line search, update, direction, tests);
//  - bfgs_update/n: one dense BFGS update and direction as the parameter
//    count grows (cubic in n), beside lbfgs_update/n (linear);
//  - newton: time per iteration split into the finite-difference Hessian's
//    gradients, the eigensolve (with the rest of the step's own work) and
//    the trials;
//  - lbfgs_service, bfgs_service: the whole optimize service with the
//    command line's defaults (initial values, progress table, final row
//    with its generated quantities, to a file writer and a stream logger
//    on /dev/null): wall time, iterations, gradient evaluations and the
//    share of the run outside the gradients' forward and reverse passes;
//    lbfgs_service/1 prints a progress line after every iteration, and
//    lbfgs_service/2 also writes every iterate's row (8088 values, the
//    generated quantities computed anew for each).
// The density can be unbounded (a group scale collapsing to zero), so a
// run may end on a line-search failure or a relative-change test rather
// than at a mode; the code counter shows which.

#include "forwarding_model.hpp"
#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/optimization/bfgs_minimizer.hpp>
#include <velk/optimization/bfgs_update_hinv.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/optimization/model_adaptor.hpp>
#include <velk/optimization/newton.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/stream_logger.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/services/optimize/bfgs.hpp>
#include <velk/services/optimize/lbfgs.hpp>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <type_traits>
#include <string>
#include <vector>

namespace {

using korvex_bench::realistic_model;
using korvex_model_namespace::korvex_model;
using velk::model::model_base;
using namespace velk::optimization;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// The korvex model behind a wrapper that records when each log-density
// evaluation starts and ends (the reverse sweep of a gradient runs after
// the end, in log_prob_grad), and adds up the time of every gradient's
// forward and reverse passes: two marker nodes bracket the evaluation's
// nodes on the tape, so the sweep runs the top one first and the bottom
// one last. Output rows come from the korvex model itself.
class timed_model final : public korvex_bench::forwarding_model<timed_model> {
 public:
  explicit timed_model(const korvex_model& inner) : forwarding_model(inner) {}

  mutable std::vector<clock_type::time_point> starts, ends;
  bool record_times = true;  // keep starts and ends
  mutable double gradient_seconds = 0;
  mutable std::uint64_t gradients = 0;

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& ints,
                                          std::ostream* msgs) const {
    using velk::math::internal::make_callback_var;
    using T = typename VecR::value_type;
    const clock_type::time_point t0 = clock_type::now();
    if (record_times) starts.push_back(t0);
    if constexpr (std::is_same<T, double>::value) {
      double lp = flavour<propto, jacobian>(x, ints, msgs);
      if (record_times) ends.push_back(clock_type::now());
      return lp;
    } else {
      // The sweep runs every node on the tape, used or not.
      make_callback_var(0.0, [this](auto&) {
        gradient_seconds += seconds_since(sweep_start);
      });
      T lp = flavour<propto, jacobian>(x, ints, msgs);
      const clock_type::time_point t1 = clock_type::now();
      if (record_times) ends.push_back(t1);
      gradient_seconds += std::chrono::duration<double>(t1 - t0).count();
      ++gradients;
      return make_callback_var(lp.val(), [this, lp_vi = lp.vi()](auto& top) {
        sweep_start = clock_type::now();
        lp_vi->adjoint += top.adjoint;
      });
    }
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR&, VecI&, VecOut&, bool, bool,
                        std::ostream*) const {}
  void write_array(boost::random::mixmax& rng, std::vector<double>& x,
                   std::vector<int>& ints, std::vector<double>& out,
                   bool include_transformed, bool include_generated,
                   std::ostream* msgs) const override {
    inner.write_array(rng, x, ints, out, include_transformed,
                      include_generated, msgs);
  }
  std::size_t num_constrained_params() const {
    return inner.num_constrained_params();
  }
  std::size_t num_transformed_params() const {
    return inner.num_transformed_params();
  }
  std::size_t num_generated_quantities() const {
    return inner.num_generated_quantities();
  }

 private:
  mutable clock_type::time_point sweep_start;
};

// A start as the service draws one: uniform on (-2, 2), fixed seed.
std::vector<double> start_point(std::size_t n) {
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<double> u(-2, 2);
  std::vector<double> x(n);
  for (double& v : x) v = u(rng);
  return x;
}

// The service's objective with the time of every evaluation (the whole
// gradient, reverse sweep included) added up; the minimizer keeps a copy,
// so the total lives behind a pointer. Its code is the service's minimizer
// code, on another functor type.
struct timed_objective {
  ModelAdaptor<model_base, false> adaptor;
  std::shared_ptr<double> seconds = std::make_shared<double>(0);

  int operator()(const Eigen::VectorXd& x, double& f, Eigen::VectorXd& g) {
    const auto t0 = clock_type::now();
    const int result = adaptor(x, f, g);
    *seconds += seconds_since(t0);
    return result;
  }
};

void set_history(LBFGSUpdate<>& rule) { rule.set_history_size(5); }
void set_history(BFGSUpdate_HInv<>&) {}

template <typename Rule>
void optimizer_run(benchmark::State& state) {
  const korvex_model& model = realistic_model();
  const std::vector<double> x0 = start_point(model.num_params_r());
  double total = 0, in_gradients = 0;
  std::uint64_t iterations = 0, evaluations = 0;
  int code = 0;
  for (auto _ : state) {
    timed_objective objective{
        ModelAdaptor<model_base, false>(model, {}, nullptr)};
    const auto t0 = clock_type::now();
    BFGSMinimizer<timed_objective, Rule> m(objective);
    m.initialize(x0);
    // The command line's defaults.
    set_history(m.update_rule);
    m.ls_options.init_alpha = 1e-3;
    m.conv_options.max_iterations = 2000;
    m.conv_options.tol_obj = 1e-12;
    m.conv_options.tol_rel_obj = 1e4;
    m.conv_options.tol_grad = 1e-8;
    m.conv_options.tol_rel_grad = 1e7;
    m.conv_options.tol_param = 1e-8;
    code = 0;
    while (code == 0) code = m.step();
    total += seconds_since(t0);
    in_gradients += *objective.seconds;
    iterations += m.iteration_number();
    evaluations += m.objective().adaptor.evaluations();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["iterations"] = iterations / runs;
  state.counters["gradients"] = evaluations / runs;
  state.counters["grads_per_iter"] =
      static_cast<double>(evaluations) / iterations;
  state.counters["ms_per_iter"] = 1e3 * total / iterations;
  state.counters["us_per_gradient"] = 1e6 * in_gradients / evaluations;
  state.counters["overhead_pct"] = 100 * (total - in_gradients) / total;
  state.counters["code"] = code;
}

BENCHMARK_TEMPLATE(optimizer_run, LBFGSUpdate<>)
    ->Name("lbfgs")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_TEMPLATE(optimizer_run, BFGSUpdate_HInv<>)
    ->Name("bfgs")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One update and one direction at dimension n, on curvature pairs of a
// diagonal quadratic.
template <typename Rule>
void update_and_direction(benchmark::State& state) {
  const Eigen::Index n = state.range(0);
  std::mt19937 rng(5);
  std::normal_distribution<double> z(0, 1);
  const Eigen::VectorXd curvature =
      Eigen::VectorXd::LinSpaced(n, 1.0, 2.0);
  std::vector<Eigen::VectorXd> s(16, Eigen::VectorXd(n)), y(16);
  for (int k = 0; k < 16; ++k) {
    for (Eigen::Index i = 0; i < n; ++i) s[k][i] = z(rng);
    y[k] = curvature.cwiseProduct(s[k]);
  }
  Rule rule;
  rule.update(y[0], s[0], true);
  Eigen::VectorXd p(n);
  const Eigen::VectorXd g = Eigen::VectorXd::Ones(n);
  int k = 1;
  for (auto _ : state) {
    rule.update(y[k], s[k]);
    rule.search_direction(p, g);
    benchmark::DoNotOptimize(p.data());
    k = (k + 1) % 16;
  }
}

BENCHMARK_TEMPLATE(update_and_direction, BFGSUpdate_HInv<>)
    ->Name("bfgs_update")
    ->Arg(88)->Arg(100)->Arg(200)->Arg(400)->Arg(800)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(update_and_direction, LBFGSUpdate<>)
    ->Name("lbfgs_update")
    ->Arg(88)->Arg(100)->Arg(200)->Arg(400)->Arg(800)
    ->Unit(benchmark::kMicrosecond);

// Newton iterations from the start point. Of each step's evaluations the
// first 1 + 4n are the Hessian's gradients and the rest are trials; the
// gap between the last Hessian evaluation and the first trial is the
// eigensolve (with the last reverse sweep and the step's copies).
void newton(benchmark::State& state) {
  const timed_model model(realistic_model());
  std::vector<double> x = start_point(model.num_params_r());
  const std::size_t hessian_evals = 1 + 4 * x.size();
  std::vector<int> no_ints;
  double step_s = 0, hessian_s = 0, eigen_s = 0, trials_s = 0;
  std::size_t trials = 0;
  auto between = [](clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  for (auto _ : state) {
    model.starts.clear();
    model.ends.clear();
    model.starts.reserve(hessian_evals + 200);
    model.ends.reserve(hessian_evals + 200);
    const auto t0 = clock_type::now();
    damped_newton_step<false>(model, x, no_ints);
    const auto t1 = clock_type::now();
    step_s += between(t0, t1);
    const auto hessian_end = model.ends[hessian_evals - 1];
    hessian_s += between(t0, hessian_end);
    if (model.starts.size() > hessian_evals) {
      eigen_s += between(hessian_end, model.starts[hessian_evals]);
      trials_s += between(model.starts[hessian_evals], t1);
      trials += model.starts.size() - hessian_evals;
    } else {
      eigen_s += between(hessian_end, t1);
    }
  }
  const double its = static_cast<double>(state.iterations());
  state.counters["step_ms"] = 1e3 * step_s / its;
  state.counters["hessian_ms"] = 1e3 * hessian_s / its;
  state.counters["eigen_ms"] = 1e3 * eigen_s / its;
  state.counters["trials_ms"] = 1e3 * trials_s / its;
  state.counters["trials"] = trials / its;
}

BENCHMARK(newton)->Unit(benchmark::kMillisecond)->Iterations(4);

class counting_interrupt : public velk::callbacks::interrupt {
 public:
  std::uint64_t calls = 0;
  void operator()() override { ++calls; }
};

// One optimize run per benchmark iteration, from the engine's initial
// values for seed 1234, chain 1, radius 2. The argument: 0 the defaults,
// 1 refresh = 1, 2 refresh = 1 and save_iterations.
template <bool lbfgs>
void optimize_service(benchmark::State& state) {
  const bool save_iterations = state.range(0) == 2;
  timed_model model(realistic_model());
  model.record_times = false;
  const velk::io::empty_var_context no_inits;
  std::ofstream null_file("/dev/null");
  velk::callbacks::stream_logger logger(null_file, null_file, null_file,
                                        null_file, null_file);
  velk::callbacks::stream_writer output(null_file, "# ");
  velk::callbacks::writer no_init_writer;
  const int refresh = state.range(0) == 0 ? 100 : 1;
  double total = 0;
  std::uint64_t iterations = 0;
  int code = 0;
  for (auto _ : state) {
    counting_interrupt interrupt;
    const auto t0 = clock_type::now();
    if (lbfgs)
      code = velk::services::optimize::lbfgs<model_base, false>(
          model, no_inits, 1234, 1, 2.0, 5, 1e-3, 1e-12, 1e4, 1e-8, 1e7, 1e-8,
          2000, save_iterations, refresh, interrupt, logger, no_init_writer,
          output);
    else
      code = velk::services::optimize::bfgs<model_base, false>(
          model, no_inits, 1234, 1, 2.0, 1e-3, 1e-12, 1e4, 1e-8, 1e7, 1e-8,
          2000, save_iterations, refresh, interrupt, logger, no_init_writer,
          output);
    total += seconds_since(t0);
    iterations += interrupt.calls;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1e3 * total / runs;
  state.counters["iterations"] = iterations / runs;
  state.counters["gradients"] = model.gradients / runs;
  state.counters["us_per_gradient"] =
      1e6 * model.gradient_seconds / model.gradients;
  state.counters["overhead_pct"] =
      100 * (total - model.gradient_seconds) / total;
  state.counters["result"] = code;
}

BENCHMARK_TEMPLATE(optimize_service, true)
    ->Name("lbfgs_service")
    ->Arg(0)->Arg(1)->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_TEMPLATE(optimize_service, false)
    ->Name("bfgs_service")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
