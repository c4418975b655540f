// Time per evaluation of the korvex model's log density on doubles
// (log_prob_jacobian) and of its gradient (log_prob_propto_jacobian on var,
// one reverse sweep), on the realistic example (2 x 20 x 200) and the large
// one (2 x 30 x 300), against the floor: the same density written by hand
// in plain double (korvex_floor.hpp). Prints each time as a ratio to the
// floor.

#include "fastest_reporter.hpp"
#include "korvex_floor.hpp"
#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/io/dump.hpp>
#include <velk/json/json_data.hpp>
// The benchmark program's tape.
#include <velk/model/log_prob_grad.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvex_bench::realistic_point;
using korvex_model_namespace::korvex_model;

// One example data set loaded in two forms, the model and the hand-written floor, so that both are
// timed on the same trials.
struct example {
  std::unique_ptr<korvex_model> model;
  std::unique_ptr<korvex_bench::floor_data> floor;
};

// Loads an example on its first request and hands out the same one afterwards. Operator[] inserts
// an empty entry for a new name, and its null model marks it as still to be built. References stay
// valid when another name is added, because std::map never moves its elements.
const example& load_example(const std::string& name) {
  static std::map<std::string, example> examples;
  example& e = examples[name];
  if (!e.model) {
    const std::unique_ptr<velk::json::json_data> data =
        korvex_bench::example_data(name);
    e.model = std::make_unique<korvex_model>(*data);
    e.floor = std::make_unique<korvex_bench::floor_data>(*data);
  }
  return e;
}

korvex_model& example_model(const std::string& name) {
  // The model comes out non-const although the example is const, since constness does not pass
  // through a unique_ptr.
  return *load_example(name).model;
}

void log_prob_double(benchmark::State& state, const std::string& name) {
  const korvex_model& m = example_model(name);
  std::vector<double> theta = realistic_point(m);
  std::vector<int> params_i;
  for (auto _ : state)
    benchmark::DoNotOptimize(m.log_prob_jacobian(theta, params_i, nullptr));
}

void log_prob_gradient(benchmark::State& state, const std::string& name) {
  const korvex_model& m = example_model(name);
  const std::vector<double> theta = realistic_point(m);
  std::vector<int> params_i;
  std::vector<double> g;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velk::model::log_prob_grad<true, true>(m, theta, params_i, g));
    // Makes the writes to g count as observed, so the compiler cannot drop the storing of the
    // gradient.
    benchmark::ClobberMemory();
  }
}

void log_prob_floor(benchmark::State& state, const std::string& name) {
  const example& e = load_example(name);
  std::vector<double> theta = realistic_point(*e.model);
  std::vector<int> params_i;
  const double lp = korvex_bench::floor_log_density(*e.floor, theta.data());
  const double model_lp = e.model->log_prob_jacobian(theta, params_i, nullptr);
  // The ratios mean something only if both sides compute the same density, so this is checked once
  // before timing: at a model value of -10000 the two may differ by 1e-5. The negated form also
  // catches NaN, for which every comparison is false. After SkipWithError the timing loop runs no
  // iterations.
  if (!(std::fabs(lp - model_lp) <= 1e-9 * std::fabs(model_lp)))
    state.SkipWithError("the floor computes another density");
  for (auto _ : state) {
    // The floor is an inline function of unchanging inputs. Letting theta's address escape on each
    // pass keeps the compiler from computing the density once and reusing it.
    benchmark::DoNotOptimize(theta.data());
    benchmark::DoNotOptimize(
        korvex_bench::floor_log_density(*e.floor, theta.data()));
  }
}

// The second argument becomes the part of the reported name after the slash, as in
// log_prob_floor/realistic. main looks the times up under these names, so the two must change
// together.
BENCHMARK_CAPTURE(log_prob_floor, realistic, std::string("realistic"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(log_prob_double, realistic, std::string("realistic"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(log_prob_gradient, realistic, std::string("realistic"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(log_prob_floor, large, std::string("large"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(log_prob_double, large, std::string("large"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(log_prob_gradient, large, std::string("large"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  korvex_bench::fastest_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* set : {"realistic", "large"}) {
    const auto f = reporter.seconds.find(std::string("log_prob_floor/") + set);
    const auto d = reporter.seconds.find(std::string("log_prob_double/") + set);
    const auto g =
        reporter.seconds.find(std::string("log_prob_gradient/") + set);
    // A set is left out unless all three of its times exist, as when a benchmark filter deselects
    // one.
    if (f == reporter.seconds.end() || d == reporter.seconds.end() ||
        g == reporter.seconds.end())
      continue;
    std::printf(
        "%-9s floor %8.1f us  double %8.1f us (%.2f x floor)  gradient "
        "%8.1f us (%.2f x floor, %.2f x double)\n",
        set, f->second * 1e6, d->second * 1e6, d->second / f->second,
        g->second * 1e6, g->second / f->second, g->second / d->second);
    const auto& learner = example_model(set).learner();
    std::printf("%-9s learner states kept with the data: %zu bytes for %zu "
                "chosen trials\n",
                set, learner.memory_bytes(), learner.size());
  }
  benchmark::Shutdown();
  return 0;
}
