// Reading a fitted-params file for generated quantities: 4000 draws of
// 1000 columns (7 sampler columns, 993 parameters) written at the default
// six significant digits, parsed with parse_velk_csv from disk. The floor
// is the same bytes read from disk and converted with a bare
// std::from_chars loop. Prints MB/s of both and their ratio.
#include <velk/cmdline/fitted_params.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The draw count and column count fix both the file that write_fit produces and the shape that
// parse_fit and floor_fit check, so a change here needs no other edit to those checks.
constexpr int n_draws = 4000;
constexpr int n_columns = 1000;
// Has to equal the number of names in the header literal of write_fit and of the fields it writes
// before the parameters, lp__ to energy__. parse_fit expects the same number back as the offset of
// the first parameter.
constexpr int n_sampler_columns = 7;

std::vector<std::string> param_names() {
  std::vector<std::string> names;
  // Column 7 becomes beta.1 and column 999 becomes beta.993, the order in which the header and the
  // rows list them.
  for (int j = n_sampler_columns; j < n_columns; ++j)
    names.push_back("beta." + std::to_string(j - n_sampler_columns + 1));
  return names;
}

std::string file_name() {
  // The process id keeps two benchmark runs at the same time from writing over each other's file.
  return "/tmp/velk_bench_fitted_params_" + std::to_string(::getpid())
         + ".csv";
}

std::size_t write_fit(const std::string& name) {
  // A fixed seed makes repeated runs with the same standard library parse the same numbers.
  std::mt19937 rng(20240601);
  std::normal_distribution<double> normal(0, 1);
  std::ofstream out(name);
  out << "# model = korvex_model\n# method = sample (Default)\n"
         "#   sample\n#     num_samples = 4000\n"
         "lp__,accept_stat__,stepsize__,treedepth__,n_leapfrog__,"
         "divergent__,energy__";
  for (const std::string& p : param_names()) out << ',' << p;
  out << "\n# Adaptation terminated\n# Step size = 0.412583\n"
         "# Diagonal elements of inverse mass matrix:\n# 1";
  // The literal above already wrote the first entry, so starting one column later gives 992 more,
  // 993 in all, one for each parameter.
  for (int j = n_sampler_columns + 1; j < n_columns; ++j) out << ", 1";
  out << "\n";
  for (int i = 0; i < n_draws; ++i) {
    out << -1200 + normal(rng) << ',' << 0.8 + 0.1 * normal(rng)
        << ",0.412583,4,15,0," << 1210 + normal(rng);
    // The factor runs from 1 to 7 with the column, so that the numbers differ in magnitude and in
    // printed width.
    for (int j = n_sampler_columns; j < n_columns; ++j)
      out << ',' << normal(rng) * (1 + j % 7);
    out << '\n';
  }
  out << "\n#  Elapsed Time: 12.345 seconds (Warm-up)\n"
         "#                23.456 seconds (Sampling)\n"
         "#                35.801 seconds (Total)\n\n";
  out.flush();
  // The stream started on an emptied file and only appended, so the position at its end is the
  // file size in bytes.
  return static_cast<std::size_t>(out.tellp());
}

const std::string& fit_file() {
  static const std::string name = file_name();
  return name;
}

std::size_t& fit_bytes() {
  // The file is written on the first call and later calls just return the size. parse_fit does not
  // trigger the writing itself, so fit_bytes has to be called before it.
  static std::size_t bytes = write_fit(fit_file());
  return bytes;
}

void parse_fit() {
  // Static, so the 993 strings are built once and not in each timed pass.
  static const std::vector<std::string> names = param_names();
  velk::io::velk_csv fitted;
  std::size_t offset, rows, cols;
  cmdvelk::parse_velk_csv(fit_file(), names, fitted, offset, rows, cols);
  if (rows != n_draws || offset != n_sampler_columns)
    throw std::runtime_error("wrong shape");
  benchmark::DoNotOptimize(fitted.samples.data());
}

// Read the file whole, then convert every number of the draw lines.
void floor_fit() {
  std::ifstream in(fit_file(), std::ios::binary);
  // Sized from the byte count of write_fit, so a single read fills it without asking for the
  // file's length.
  std::string text(fit_bytes(), '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n_draws) * n_columns);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* line_end = std::find(p, end, '\n');
    // Draw lines start with lp__, a number near -1200. Comment lines start with '#', the header
    // with 'l', and blank lines fail the first test, so all of these are skipped.
    const bool draw = p < line_end && (*p == '-' || (*p >= '0' && *p <= '9'));
    while (draw && p < line_end) {
      double x;
      // from_chars stops at the comma or at the line end, and the 1 steps over it. After the last
      // number p is line_end + 1, which ends the inner loop.
      p = std::from_chars(p, line_end, x).ptr + 1;
      values.push_back(x);
    }
    p = line_end + 1;
  }
  if (values.size() != static_cast<std::size_t>(n_draws) * n_columns)
    throw std::runtime_error("wrong count");
  benchmark::DoNotOptimize(values.data());
}

template <void (*read)()>
void run(benchmark::State& state) {
  // Writes the file, if this is its first use, before the timed loop starts.
  fit_bytes();
  for (auto _ : state) read();
  const double bytes = static_cast<double>(state.iterations())
                       * static_cast<double>(fit_bytes());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // kIsRate divides the megabytes by the measured time, which turns the total into MB/s.
  state.counters["MB/s"]
      = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void parse_velk_csv_4000x1000(benchmark::State& state) {
  run<parse_fit>(state);
}
void from_chars_floor_4000x1000(benchmark::State& state) {
  run<floor_fit>(state);
}

// Best of several runs, in seconds.
double best_time(void (*read)()) {
  // Larger than any real duration, so the first repetition always replaces it.
  double best = 1e300;
  for (int rep = 0; rep < 5; ++rep) {
    const auto start = std::chrono::steady_clock::now();
    read();
    const std::chrono::duration<double> took
        = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

BENCHMARK(parse_velk_csv_4000x1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(from_chars_floor_4000x1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Also creates the file when a filter has left out both benchmarks, which the two timings below
  // rely on.
  const double mb = static_cast<double>(fit_bytes()) / 1e6;
  const double parse = best_time(parse_fit);
  const double floor = best_time(floor_fit);
  // Both times cover the same bytes, so dividing them gives the slowdown directly: 0.2 s against
  // 0.1 s prints 2.00.
  std::printf(
      "file %.1f MB: parse_velk_csv %.0f MB/s, from_chars floor %.0f MB/s, "
      "ratio %.2f (target <= 2)\n",
      mb, mb / parse, mb / floor, parse / floor);
  // Comes after the last best_time call, since every pass opens the file again.
  std::remove(fit_file().c_str());
  benchmark::Shutdown();
  return 0;
}
