// A default run of the sampling service on the realistic example, as the
// command line makes it: 4 chains of the adaptive diagonal No-U-Turn
// sampler, 1000 warm-up and 1000 sampling iterations, output files in a
// temporary directory, the scheduler capped at one thread. Prints the wall
// time, the leapfrog steps taken (one gradient each), the gradients per
// second against the rate of single gradient evaluations at a typical
// point (as bench_korvex_log_prob times them; a ratio below 1 is what the
// sampler machinery costs), and the smallest bulk effective sample size
// per second over all parameters.
//
// Warm-up draws are saved (and counted) so that every leapfrog step of the
// run is seen in the output; the draws of the sampling phase are the ones
// the diagnostics use.

#include "../tests/support/hmc_service_call.hpp"
#include "../tests/support/mcmc_diagnostics.hpp"
#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/math/rev/core/init_threadpool_tbb.hpp>
#include <velk/model/gradient.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using korvex_bench::realistic_model;
using korvex_bench::realistic_point;
using korvex_model_namespace::korvex_model;
namespace fs = std::filesystem;

constexpr std::size_t num_chains = 4;
constexpr int num_warmup = 1000;
constexpr int num_samples = 1000;

struct run_figures {
  double wall_seconds = 0;
  double leapfrog_steps = 0;
  double min_bulk_ess = std::numeric_limits<double>::infinity();
  std::string slowest_parameter;
};

run_figures figures;

// One output file read back: the header and the rows, warm-up first.
struct csv_rows {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

csv_rows read_rows(const fs::path& path) {
  csv_rows out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream cells(line);
    std::string cell;
    if (out.header.empty()) {
      while (std::getline(cells, cell, ',')) out.header.push_back(cell);
      continue;
    }
    std::vector<double> row;
    while (std::getline(cells, cell, ',')) row.push_back(std::stod(cell));
    out.rows.push_back(row);
  }
  return out;
}

void single_gradient(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  const std::vector<double> theta = realistic_point(m);
  std::vector<int> params_i;
  std::vector<double> g;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velk::model::log_prob_grad<true, true>(m, theta, params_i, g));
    benchmark::ClobberMemory();
  }
}

// The same gradient as the samplers take it: model::gradient, in a nested
// scope, from and into Eigen vectors.
void sampler_gradient(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  const std::vector<double> theta = realistic_point(m);
  const Eigen::VectorXd x =
      Eigen::Map<const Eigen::VectorXd>(theta.data(), theta.size());
  Eigen::VectorXd g;
  double f = 0;
  velk::callbacks::logger quiet;
  for (auto _ : state) {
    velk::model::gradient(m, x, f, g, quiet);
    benchmark::DoNotOptimize(f);
    benchmark::ClobberMemory();
  }
}

void sample_four_chains(benchmark::State& state) {
  velk::math::init_threadpool_tbb(1);
  korvex_model& model = realistic_model();
  char pattern[] = "/tmp/korvex_sample_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temp dir");
  const fs::path dir(pattern);
  velk_test::hmc_service_settings settings;
  settings.seed = 1234567;
  settings.num_warmup = num_warmup;
  settings.num_samples = num_samples;
  settings.save_warmup = true;

  for (auto _ : state) {
    std::vector<std::shared_ptr<velk::io::var_context>> init;
    std::vector<velk::callbacks::writer> init_writers(num_chains);
    std::vector<velk::callbacks::unique_stream_writer<std::ofstream>> samples,
        diagnostics;
    std::vector<velk::callbacks::json_writer<std::ofstream>> metrics;
    for (std::size_t i = 0; i < num_chains; ++i) {
      const std::string id = std::to_string(i + 1);
      init.push_back(std::make_shared<velk::io::empty_var_context>());
      samples.emplace_back(
          std::make_unique<std::ofstream>(dir / ("output_" + id + ".csv")),
          "# ");
      diagnostics.emplace_back(std::unique_ptr<std::ofstream>(), "# ");
      metrics.emplace_back(
          std::make_unique<std::ofstream>(dir / ("metric_" + id + ".json")));
    }
    velk::callbacks::interrupt interrupt;
    velk::callbacks::logger quiet;
    const auto start = std::chrono::steady_clock::now();
    const int code = velk_test::run_hmc_service(
        velk_test::hmc_service_named("hmc_nuts_diag_e_adapt"), model,
        num_chains, init, nullptr, settings, interrupt, quiet, init_writers,
        samples, diagnostics, metrics);
    samples.clear();  // closes the files
    metrics.clear();
    figures.wall_seconds = std::chrono::duration<double>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    if (code != 0) state.SkipWithError("the service failed");
  }

  std::vector<csv_rows> chains;
  for (std::size_t i = 0; i < num_chains; ++i)
    chains.push_back(
        read_rows(dir / ("output_" + std::to_string(i + 1) + ".csv")));
  const auto& header = chains[0].header;
  const std::size_t leapfrog_col =
      std::find(header.begin(), header.end(), "n_leapfrog__") -
      header.begin();
  figures.leapfrog_steps = 0;
  for (const csv_rows& c : chains)
    for (const auto& row : c.rows) figures.leapfrog_steps += row[leapfrog_col];
  std::vector<std::string> names;
  model.constrained_param_names(names, false, false);
  for (const std::string& name : names) {
    const std::size_t col =
        std::find(header.begin(), header.end(), name) - header.begin();
    velk_test::chains_t draws;
    for (const csv_rows& c : chains) {
      std::vector<double> d;
      for (std::size_t r = num_warmup; r < c.rows.size(); ++r)
        d.push_back(c.rows[r][col]);
      draws.push_back(d);
    }
    const double ess = velk_test::bulk_ess(draws);
    if (ess < figures.min_bulk_ess) {
      figures.min_bulk_ess = ess;
      figures.slowest_parameter = name;
    }
  }
  fs::remove_all(dir);
  state.counters["leapfrog"] = figures.leapfrog_steps;
  state.counters["min_bulk_ess"] = figures.min_bulk_ess;
}

BENCHMARK(single_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(sampler_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(sample_four_chains)->Iterations(1)->Unit(benchmark::kSecond);

class rate_reporter : public benchmark::ConsoleReporter {
 public:
  double gradient_seconds = 0;
  double sampler_gradient_seconds = 0;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double t =
          r.real_accumulated_time / static_cast<double>(r.iterations);
      if (r.benchmark_name() == "single_gradient") gradient_seconds = t;
      if (r.benchmark_name() == "sampler_gradient")
        sampler_gradient_seconds = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rate_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (figures.wall_seconds > 0) {
    const double rate = figures.leapfrog_steps / figures.wall_seconds;
    std::printf("wall time %.1f s, %.0f leapfrog steps, %.1f gradients/s\n",
                figures.wall_seconds, figures.leapfrog_steps, rate);
    if (reporter.gradient_seconds > 0)
      std::printf(
          "single gradient %.1f us (%.1f/s): sampler rate / gradient rate = "
          "%.3f (target >= 0.9)\n",
          reporter.gradient_seconds * 1e6, 1 / reporter.gradient_seconds,
          rate * reporter.gradient_seconds);
    if (reporter.sampler_gradient_seconds > 0)
      std::printf(
          "gradient as the sampler takes it %.1f us: sampler rate against it "
          "= %.3f\n",
          reporter.sampler_gradient_seconds * 1e6,
          rate * reporter.sampler_gradient_seconds);
    std::printf("minimum bulk ESS %.0f (%s), %.2f per second\n",
                figures.min_bulk_ess, figures.slowest_parameter.c_str(),
                figures.min_bulk_ess / figures.wall_seconds);
  }
  benchmark::Shutdown();
  return 0;
}
