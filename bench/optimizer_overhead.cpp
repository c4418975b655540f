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
//    the trials.
// The density can be unbounded (a group scale collapsing to zero), so a
// run may end on a line-search failure or a relative-change test rather
// than at a mode; the code counter shows which.

#include <models/korvex/korvex_model.hpp>
#include <velk/json/json_data.hpp>
#include <velk/model/log_prob_flavour.hpp>
#include <velk/model/model_base_crtp.hpp>
#include <velk/optimization/bfgs_minimizer.hpp>
#include <velk/optimization/bfgs_update_hinv.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/optimization/model_adaptor.hpp>
#include <velk/optimization/newton.hpp>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using velk::model::model_base;
using namespace velk::optimization;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// The korvex model behind a wrapper that records when each log-density
// evaluation starts and ends (the reverse sweep of a gradient runs after
// the end, in log_prob_grad).
class timed_model final : public velk::model::model_base_crtp<timed_model> {
 public:
  explicit timed_model(const korvex_model& inner) : inner(inner) {
    num_unconstrained = inner.num_params_r();
  }

  mutable std::vector<clock_type::time_point> starts, ends;

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& ints,
                                          std::ostream* msgs) const {
    starts.push_back(clock_type::now());
    auto lp = flavour<propto, jacobian>(x, ints, msgs);
    ends.push_back(clock_type::now());
    return lp;
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR&, VecI&, VecOut&, bool, bool,
                        std::ostream*) const {}
  std::size_t num_constrained_params() const { return 0; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  std::string model_name() const override { return inner.model_name(); }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& n, bool a,
                       bool b) const override {
    inner.get_param_names(n, a, b);
  }
  void get_dims(std::vector<std::vector<std::size_t>>& d, bool a,
                bool b) const override {
    inner.get_dims(d, a, b);
  }
  void constrained_param_names(std::vector<std::string>& n, bool a,
                               bool b) const override {
    inner.constrained_param_names(n, a, b);
  }
  void unconstrained_param_names(std::vector<std::string>& n, bool a,
                                 bool b) const override {
    inner.unconstrained_param_names(n, a, b);
  }
  void transform_inits(const velk::io::var_context& c, Eigen::VectorXd& p,
                       std::ostream* o) const override {
    inner.transform_inits(c, p, o);
  }
  void transform_inits(const velk::io::var_context& c, std::vector<int>& i,
                       std::vector<double>& p, std::ostream* o) const override {
    inner.transform_inits(c, i, p, o);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream* o) const override {
    inner.unconstrain_array(c, p, o);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream* o) const override {
    inner.unconstrain_array(c, p, o);
  }

 private:
  template <bool propto, bool jacobian, typename VecR>
  auto flavour(VecR& x, std::vector<int>& ints, std::ostream* msgs) const {
    return velk::model::internal::log_prob_flavour<propto, jacobian>(
        inner, x, ints, msgs);
  }
  template <bool propto, bool jacobian, typename VecR>
  auto flavour(VecR& x, Eigen::VectorXi&, std::ostream* msgs) const {
    return velk::model::internal::log_prob_flavour<propto, jacobian>(inner, x,
                                                                     msgs);
  }

  const korvex_model& inner;
};

const korvex_model& realistic_model() {
  static std::unique_ptr<korvex_model> model;
  if (!model) {
    const std::string path =
        std::string(KORVEX_SOURCE_DIR) + "/examples/realistic.data.json";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    velk::json::json_data data(in);
    model = std::make_unique<korvex_model>(data);
  }
  return *model;
}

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

}  // namespace

BENCHMARK_MAIN();
