// Pathfinder on the korvex model for the realistic example (2 x 20 x 200,
// 88 parameters), with the command line's defaults (history 5, 25 ELBO
// draws, 1000 draws per path, 1000 PSIS draws) and the output files on
// /dev/null:
//  - single: one path, its time split between the L-BFGS gradients (their
//    count times the time of one gradient, measured beside the run), the
//    ELBO and final-draw densities (timed one by one), write_array and the
//    CSV rows of the 1000 draws (4108 values each), and the rest (the
//    local approximations, their draws, the progress lines);
//  - multi4_vs_single4: four paths through the multi-path service, which
//    runs them one at a time, against the same four paths run one by one,
//    and the ratio; the difference is the pooling and the resampling;
//  - psis/4000: Pareto-smoothed weights of 4000 log ratios pooled from
//    those four paths, the alias table and 1000 resampled draws written.
// The density can be unbounded (a group scale collapsing to zero), so a
// path may run to the iteration limit; the iteration counter shows it.

#include "forwarding_model.hpp"
#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/model/log_prob_grad.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_multi.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>
#include <velk/services/psis/psis_weights.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <benchmark/benchmark.h>

#include <boost/random/discrete_distribution.hpp>
#include <boost/random/mixmax.hpp>

#include <Eigen/Core>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

using korvex_bench::realistic_model;
using korvex_model_namespace::korvex_model;
using clock_type = std::chrono::steady_clock;
using csv_writer = velk::callbacks::unique_stream_writer<std::ofstream>;
using json_writer = velk::callbacks::json_writer<std::ofstream>;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// The korvex model behind a wrapper that counts the gradients' forward
// passes and times every evaluation on doubles (the densities of the ELBO
// estimates and of the final draws).
class timed_model final : public korvex_bench::forwarding_model<timed_model> {
 public:
  explicit timed_model(const korvex_model& inner) : forwarding_model(inner) {
    std::vector<std::string> names;
    inner.constrained_param_names(names, false, false);
    num_params = names.size();
    names.clear();
    inner.constrained_param_names(names, true, false);
    num_transformed = names.size() - num_params;
    names.clear();
    inner.constrained_param_names(names, true, true);
    num_generated = names.size() - num_params - num_transformed;
  }

  mutable std::size_t gradients = 0, densities = 0;
  mutable double density_seconds = 0, write_array_seconds = 0;

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& ints,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    if constexpr (std::is_same<T, double>::value) {
      const auto t0 = clock_type::now();
      const double lp = flavour<propto, jacobian>(x, ints, msgs);
      density_seconds += seconds_since(t0);
      ++densities;
      return lp;
    } else {
      ++gradients;
      return flavour<propto, jacobian>(x, ints, msgs);
    }
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG& rng, VecR& x, VecI& ints, VecOut& out, bool tp,
                        bool gq, std::ostream* msgs) const {
    const auto t0 = clock_type::now();
    forward_write(rng, x, ints, out, tp, gq, msgs);
    write_array_seconds += seconds_since(t0);
  }
  std::size_t num_constrained_params() const { return num_params; }
  std::size_t num_transformed_params() const { return num_transformed; }
  std::size_t num_generated_quantities() const { return num_generated; }

 private:
  template <typename RNG>
  void forward_write(RNG& rng, Eigen::VectorXd& x, std::vector<int>&,
                     Eigen::VectorXd& out, bool tp, bool gq,
                     std::ostream* msgs) const {
    inner.write_array(rng, x, out, tp, gq, msgs);
  }
  template <typename RNG>
  void forward_write(RNG& rng, std::vector<double>& x, std::vector<int>& ints,
                     std::vector<double>& out, bool tp, bool gq,
                     std::ostream* msgs) const {
    inner.write_array(rng, x, ints, out, tp, gq, msgs);
  }

  std::size_t num_params = 0, num_transformed = 0, num_generated = 0;
};

// The time of one gradient of the objective (constants dropped, Jacobian
// on) at a point where a fit lies, averaged over 200.
double seconds_per_gradient() {
  static const double seconds = [] {
    const korvex_model& m = realistic_model();
    std::vector<double> x(m.num_params_r(), 0.1), g;
    std::vector<int> ints;
    double sink = 0;
    for (int i = 0; i < 20; ++i)
      sink += velk::model::log_prob_grad<true, true>(m, x, ints, g);
    const auto t0 = clock_type::now();
    for (int i = 0; i < 200; ++i)
      sink += velk::model::log_prob_grad<true, true>(m, x, ints, g);
    benchmark::DoNotOptimize(sink);
    return seconds_since(t0) / 200;
  }();
  return seconds;
}

struct defaults {
  unsigned int seed = 20240601;
  double init_radius = 2;
  int history_size = 5;
  double init_alpha = 1e-3;
  double tol_obj = 1e-12;
  double tol_rel_obj = 1e4;
  double tol_grad = 1e-8;
  double tol_rel_grad = 1e7;
  double tol_param = 1e-8;
  int num_iterations = 1000;
  int num_elbo_draws = 25;
  int num_draws = 1000;
  int num_psis_draws = 1000;
};

csv_writer null_csv() {
  return csv_writer(std::make_unique<std::ofstream>("/dev/null"), "# ");
}

// One path, ReturnLpSamples as given, its output to /dev/null.
template <bool ReturnLpSamples>
auto run_path(velk::model::model_base& model, unsigned int path) {
  const defaults d;
  velk::io::empty_var_context init;
  velk::callbacks::interrupt interrupt;
  velk::callbacks::logger logger;
  velk::callbacks::writer init_writer;
  csv_writer parameters = null_csv();
  json_writer diagnostics(nullptr);
  return velk::services::pathfinder::pathfinder_lbfgs_single<ReturnLpSamples>(
      model, init, d.seed, path, d.init_radius, d.history_size, d.init_alpha,
      d.tol_obj, d.tol_rel_obj, d.tol_grad, d.tol_rel_grad, d.tol_param,
      d.num_iterations, d.num_elbo_draws, d.num_draws, false, 0, interrupt,
      logger, init_writer, parameters, diagnostics, true);
}

// The file writer with the time of its blocks of rows added up.
class timed_csv : public csv_writer {
 public:
  using csv_writer::csv_writer;
  using csv_writer::operator();
  double seconds = 0;
  void operator()(const Eigen::Ref<Eigen::Matrix<double, -1, -1>, 0,
                                   Eigen::OuterStride<>>& values) override {
    const auto t0 = clock_type::now();
    csv_writer::operator()(values);
    seconds += seconds_since(t0);
  }
};

// Iterations of a path: with refresh 1 every iteration logs one row.
class iteration_logger : public velk::callbacks::logger {
 public:
  std::size_t rows = 0;
  void info(const std::stringstream& m) override {
    if (m.str().find("Notes") != std::string::npos) ++rows;
  }
};

void single(benchmark::State& state) {
  timed_model timed(realistic_model());
  timed_model& model = timed;
  velk::model::model_base& base = timed;
  const double per_gradient = seconds_per_gradient();
  const defaults d;
  double total = 0, densities_s = 0, write_array_s = 0, rows_s = 0;
  std::size_t gradients = 0, densities = 0, iterations = 0;
  int code = 0;
  for (auto _ : state) {
    model.gradients = model.densities = 0;
    model.density_seconds = model.write_array_seconds = 0;
    velk::io::empty_var_context init;
    velk::callbacks::interrupt interrupt;
    iteration_logger logger;
    velk::callbacks::writer init_writer;
    timed_csv timed_rows(std::make_unique<std::ofstream>("/dev/null"), "# ");
    csv_writer& parameters = timed_rows;
    json_writer diagnostics(nullptr);
    const auto t0 = clock_type::now();
    code = velk::services::pathfinder::pathfinder_lbfgs_single<false>(
        base, init, d.seed, 1, d.init_radius, d.history_size, d.init_alpha,
        d.tol_obj, d.tol_rel_obj, d.tol_grad, d.tol_rel_grad, d.tol_param,
        d.num_iterations, d.num_elbo_draws, d.num_draws, false, 1, interrupt,
        logger, init_writer, parameters, diagnostics, true);
    total += seconds_since(t0);
    gradients += model.gradients;
    densities += model.densities;
    densities_s += model.density_seconds;
    write_array_s += model.write_array_seconds;
    rows_s += timed_rows.seconds;
    iterations += logger.rows;
  }
  const double runs = static_cast<double>(state.iterations());
  const double lbfgs_s = gradients * per_gradient;
  state.counters["code"] = code;
  state.counters["iterations"] = iterations / runs;
  state.counters["gradients"] = gradients / runs;
  state.counters["densities"] = densities / runs;
  state.counters["us_per_gradient"] = 1e6 * per_gradient;
  state.counters["us_per_density"] = 1e6 * densities_s / densities;
  state.counters["lbfgs_pct"] = 100 * lbfgs_s / total;
  state.counters["elbo_pct"] = 100 * densities_s / total;
  state.counters["write_array_pct"] = 100 * write_array_s / total;
  state.counters["csv_rows_pct"] = 100 * rows_s / total;
  state.counters["other_pct"]
      = 100 * (total - lbfgs_s - densities_s - write_array_s - rows_s) / total;
}

BENCHMARK(single)->Unit(benchmark::kMillisecond)->Iterations(3);

void multi4_vs_single4(benchmark::State& state) {
  velk::model::model_base& model = realistic_model();
  const defaults d;
  double multi_s = 0, singles_s = 0;
  int code = 0;
  for (auto _ : state) {
    velk::services::pathfinder::init_contexts_t inits;
    for (int i = 0; i < 4; ++i)
      inits.push_back(std::make_shared<velk::io::empty_var_context>());
    std::vector<velk::callbacks::writer> init_writers(4);
    std::vector<csv_writer> path_csv;
    std::vector<json_writer> path_json;
    for (int i = 0; i < 4; ++i) {
      path_csv.push_back(null_csv());
      path_json.emplace_back(nullptr);
    }
    csv_writer pooled = null_csv();
    velk::callbacks::interrupt interrupt;
    velk::callbacks::logger logger;
    auto t0 = clock_type::now();
    code = velk::services::pathfinder::pathfinder_lbfgs_multi(
        model, inits, d.seed, 1, d.init_radius, d.history_size, d.init_alpha,
        d.tol_obj, d.tol_rel_obj, d.tol_grad, d.tol_rel_grad, d.tol_param,
        d.num_iterations, d.num_elbo_draws, d.num_draws, d.num_psis_draws, 4,
        false, 0, interrupt, logger, init_writers, path_csv, path_json, pooled,
        true, true);
    multi_s += seconds_since(t0);
    t0 = clock_type::now();
    for (unsigned int path = 1; path <= 4; ++path)
      benchmark::DoNotOptimize(run_path<false>(model, path));
    singles_s += seconds_since(t0);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["code"] = code;
  state.counters["multi4_ms"] = 1e3 * multi_s / runs;
  state.counters["single4_ms"] = 1e3 * singles_s / runs;
  state.counters["ratio"] = multi_s / singles_s;
}

BENCHMARK(multi4_vs_single4)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pooled log ratios of the four paths above.
const Eigen::ArrayXd& pooled_ratios() {
  static const Eigen::ArrayXd ratios = [] {
    velk::model::model_base& model = realistic_model();
    std::vector<Eigen::ArrayXd> parts;
    Eigen::Index total = 0;
    for (unsigned int path = 1; path <= 4; ++path) {
      auto result = run_path<true>(model, path);
      parts.push_back(std::get<1>(result));
      total += parts.back().size();
    }
    Eigen::ArrayXd all(total);
    Eigen::Index at = 0;
    for (const Eigen::ArrayXd& p : parts) {
      all.segment(at, p.size()) = p;
      at += p.size();
    }
    return all;
  }();
  return ratios;
}

void psis(benchmark::State& state) {
  const Eigen::ArrayXd& ratios = pooled_ratios();
  const Eigen::Index s = ratios.size();
  std::vector<std::string> names;
  realistic_model().constrained_param_names(names, true, true);
  Eigen::MatrixXd pooled
      = Eigen::MatrixXd::Random(2 + static_cast<Eigen::Index>(names.size()), s);
  const long tail
      = static_cast<long>(std::min(3 * std::sqrt(double(s)), 0.2 * double(s)));
  csv_writer out = null_csv();
  velk::callbacks::logger logger;
  double weights_s = 0, alias_s = 0, draws_s = 0;
  for (auto _ : state) {
    auto t0 = clock_type::now();
    const Eigen::ArrayXd w
        = velk::services::psis::psis_weights(ratios, tail, logger);
    weights_s += seconds_since(t0);
    t0 = clock_type::now();
    boost::random::mixmax rng = velk::services::util::make_chain_rng(1, 1);
    boost::random::discrete_distribution<Eigen::Index, double> resample(
        w.data(), w.data() + w.size());
    alias_s += seconds_since(t0);
    t0 = clock_type::now();
    for (int i = 0; i < 1000; ++i) out(pooled.middleCols(resample(rng), 1));
    draws_s += seconds_since(t0);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["draws"] = static_cast<double>(s);
  state.counters["tail"] = static_cast<double>(tail);
  state.counters["weights_us"] = 1e6 * weights_s / runs;
  state.counters["alias_us"] = 1e6 * alias_s / runs;
  state.counters["1000_rows_us"] = 1e6 * draws_s / runs;
}

BENCHMARK(psis)->Name("psis/4000")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
