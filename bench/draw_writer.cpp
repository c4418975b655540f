// The cost of writing one draw of the korvex model with the realistic
// example (88 parameters, some 4,000 generated quantities) against one
// No-U-Turn transition under the diagonal metric: write_array alone, a
// whole row (sampler columns, write_array, formatting, the per-line flush)
// into an output file at sig_figs -1, 6 and 18, and the same row into a
// string stream, whose flush does nothing, so that the difference is what
// the flush and the file cost. The summary prints each as a share of a
// transition; the target is at most 10% at the default sig_figs.

#include "realistic_example.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <models/korvex/korvex_model.hpp>
#include <sstream>
#include <string>
#include <vector>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/math/rev.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/mcmc_writer.hpp>

namespace {

using korvex_bench::realistic_model;
using korvex_bench::realistic_point_eigen;
using korvex_model_namespace::korvex_model;
using rng_t = boost::random::mixmax;
using velk::model::model_base;
using sampler_t = velk::mcmc::diag_e_nuts<model_base, rng_t>;

// A chain a few transitions in, as a row writer finds it: the sampler's
// columns filled, its step size a quarter of the initial search's (an
// acceptance statistic near 0.8).
struct chain {
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  sampler_t sampler{realistic_model(), rng};
  velk::callbacks::logger logger;
  velk::mcmc::sample draw{realistic_point_eigen(realistic_model()), 0, 0};

  chain() {
    sampler.set_max_depth(10);
    sampler.z().q = draw.params();
    sampler.init_stepsize(logger);
    sampler.set_nominal_stepsize(0.25 * sampler.get_nominal_stepsize());
    for (int i = 0; i < 3; ++i) draw = sampler.transition(draw, logger);
  }
};

chain& the_chain() {
  static chain c;
  return c;
}

std::map<std::string, double> seconds;

void transition(benchmark::State& state) {
  chain& c = the_chain();
  double n_leapfrog = 0;
  std::vector<double> columns;
  for (auto _ : state) {
    c.draw = c.sampler.transition(c.draw, c.logger);
    columns.clear();
    c.sampler.get_sampler_params(columns);
    n_leapfrog += columns[2];
  }
  state.counters["n_leapfrog"] = n_leapfrog / state.iterations();
}

void write_array(benchmark::State& state) {
  chain& c = the_chain();
  std::vector<double> params(c.draw.params().data(),
                             c.draw.params().data() + c.draw.params().size());
  std::vector<int> params_i;
  std::vector<double> out;
  for (auto _ : state) {
    realistic_model().write_array(c.rng, params, params_i, out, true, true,
                                  nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["values"] = static_cast<double>(out.size());
}

std::string temp_path() {
  return "/tmp/velk_bench_draw_writer_" + std::to_string(::getpid()) + ".csv";
}

// A whole row through the draw writer into a file created as the driver
// creates output files, with the precision of sig_figs.
void row_to_file(benchmark::State& state) {
  const int sig_figs = static_cast<int>(state.range(0));
  chain& c = the_chain();
  const std::string path = temp_path();
  {
    auto file = std::make_unique<std::ofstream>(path);
    file->exceptions(std::ios::badbit);
    if (sig_figs >= 0) file->precision(sig_figs);
    velk::callbacks::unique_stream_writer<std::ofstream> out(std::move(file),
                                                             "# ");
    velk::callbacks::writer none;
    velk::services::util::mcmc_writer writer(out, none, c.logger);
    writer.write_sample_names(c.draw, c.sampler, realistic_model());
    for (auto _ : state)
      writer.write_sample_params(c.rng, c.draw, c.sampler, realistic_model());
  }
  std::ifstream in(path, std::ios::ate | std::ios::binary);
  state.counters["bytes_per_row"] =
      static_cast<double>(in.tellg()) / (state.iterations() + 1);
  std::remove(path.c_str());
}

// The same rows into a string stream emptied every 64 rows: formatting
// without the file and with a flush that does nothing.
void row_to_string(benchmark::State& state) {
  const int sig_figs = static_cast<int>(state.range(0));
  chain& c = the_chain();
  auto text = std::make_unique<std::stringstream>();
  std::stringstream* stream = text.get();
  if (sig_figs >= 0) text->precision(sig_figs);
  velk::callbacks::unique_stream_writer<std::stringstream> out(std::move(text),
                                                               "# ");
  velk::callbacks::writer none;
  velk::services::util::mcmc_writer writer(out, none, c.logger);
  writer.write_sample_names(c.draw, c.sampler, realistic_model());
  long rows = 0;
  for (auto _ : state) {
    writer.write_sample_params(c.rng, c.draw, c.sampler, realistic_model());
    if (++rows % 64 == 0) {
      state.PauseTiming();
      stream->str(std::string());
      state.ResumeTiming();
    }
  }
}

BENCHMARK(transition)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(write_array)->Unit(benchmark::kMicrosecond);
BENCHMARK(row_to_file)->Arg(-1)->Arg(6)->Arg(18)->Unit(benchmark::kMicrosecond);
BENCHMARK(row_to_string)
    ->Arg(-1)
    ->Arg(6)
    ->Arg(18)
    ->Unit(benchmark::kMicrosecond);

class figure_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      std::string name = r.benchmark_name();
      const std::size_t options = name.find("/min_time");
      if (options != std::string::npos) name.erase(options);
      seconds[name] =
          r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  figure_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double t = seconds["transition"];
  if (t > 0) {
    std::printf("\none NUTS transition (diag_e): %.3f ms\n", t * 1e3);
    std::printf("write_array alone: %.1f us (%.2f%% of a transition)\n",
                seconds["write_array"] * 1e6, 100 * seconds["write_array"] / t);
    for (const char* s : {"-1", "6", "18"}) {
      const double file = seconds[std::string("row_to_file/") + s];
      const double text = seconds[std::string("row_to_string/") + s];
      std::printf(
          "sig_figs %3s: row to a file %7.1f us (%5.2f%% of a transition), "
          "without the file and flush %7.1f us; flush and file %6.1f us\n",
          s, file * 1e6, 100 * file / t, text * 1e6, (file - text) * 1e6);
    }
  }
  benchmark::Shutdown();
  return 0;
}
