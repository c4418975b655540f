// Time per ADVI iteration (the gradient estimate from grad_samples = 1 draw
// and the adaptive step) and per ELBO estimate (elbo_samples = 100 draws),
// mean-field against full-rank: on the korvex model with the realistic
// example (2 conditions x 20 subjects x 200 trials), and on an independent
// normal target of growing dimension whose gradient costs O(d), so that the
// families' own O(d) and O(d^2) work shows. Each is set beside the time of
// one bare gradient (one ELBO draw costs one double evaluation) and the
// summary prints the iteration's overhead over it.

#include <models/korvex/korvex_model.hpp>
#include <velk/json/json_data.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>
#include <velk/model/model_functional.hpp>
#include <velk/variational/adaptive_step.hpp>
#include <velk/variational/advi.hpp>
#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <benchmark/benchmark.h>
#include <boost/random/mixmax.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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

model_base& korvex_realistic() {
  static std::unique_ptr<korvex_model_namespace::korvex_model> model;
  if (!model) {
    const std::string path =
        std::string(KORVEX_SOURCE_DIR) + "/examples/realistic.data.json";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    velk::json::json_data data(in);
    model = std::make_unique<korvex_model_namespace::korvex_model>(data);
  }
  return *model;
}

model_base& iid_normal(std::size_t d) {
  static std::map<std::size_t, std::unique_ptr<iid_normal_model>> models;
  auto& m = models[d];
  if (!m) m = std::make_unique<iid_normal_model>(d);
  return *m;
}

// Near where a fit of the korvex model lies (log scales around -3.5,
// bonus weights around 0), as in the log-density benchmark.
Eigen::VectorXd start_point(const model_base& m, bool korvex) {
  const Eigen::Index n = static_cast<Eigen::Index>(m.num_params_r());
  Eigen::VectorXd theta = Eigen::VectorXd::Zero(n);
  if (!korvex) return theta;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const int nC = 2;
  Eigen::Index k = 0;
  for (double centre : {-3.5, 0.0, -1.0, -1.0})
    for (int c = 0; c < nC; ++c) theta[k++] = centre + u(rng);
  const Eigen::Index n_cs = (n - 4 * nC) / 2;
  for (Eigen::Index j = 0; j < n_cs; ++j) theta[k++] = -3.5 + u(rng);
  for (Eigen::Index j = 0; j < n_cs; ++j) theta[k++] = 2 * u(rng);
  return theta;
}

model_base& pick(int d) {
  return d == 0 ? korvex_realistic() : iid_normal(static_cast<std::size_t>(d));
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

class summary_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds[r.benchmark_name()] =
            r.real_accumulated_time / static_cast<double>(r.iterations);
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
                     std::to_string(korvex_realistic().num_params_r()) + ")"
               : "normal d=" + std::to_string(d);
    std::printf("%-14s %9.2f | %9.2f %6.2f %9.2f %6.2f | %10.1f %10.1f\n",
                name.c_str(), g, mf, mf / g, fr, fr / g,
                reporter.get("elbo<normal_meanfield>" + arg),
                reporter.get("elbo<normal_fullrank>" + arg));
  }
  benchmark::Shutdown();
  return 0;
}
