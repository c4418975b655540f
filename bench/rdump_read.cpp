// Throughput of the R-dump reader on a data file shaped like this program's
// data: 4 conditions x 200 subjects x 500 trials of integer choices and real
// rewards, written as R's dump() writes arrays.
#include <velk/io/dump.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Both benchmarks parse the same text, which is generated in memory once and then shared. One
// wraps it in a string stream; the other first writes it to a file in the working directory and
// opens that file in each iteration. Both report bytes per second from the text's length, so their
// rates compare directly.
constexpr int n_conditions = 4;
constexpr int n_subjects = 200;
constexpr int n_trials = 500;

// The fixed seed makes runs comparable. One generator serves both arrays, so drawing the rewards
// before the choices would change the data.
std::string make_data() {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> arm(1, 4);
  std::normal_distribution<double> payout(50.0, 20.0);
  // 4 x 200 x 500 gives 400,000 values in each array.
  const int n = n_conditions * n_subjects * n_trials;
  std::string text;
  text += "nSubjects <- " + std::to_string(n_subjects) + "L\n";
  text += "nTrials <- " + std::to_string(n_trials) + "L\n";
  text += "nConditions <- " + std::to_string(n_conditions) + "L\n";
  const std::string dims = ", .Dim = c(" + std::to_string(n_conditions) +
                           "L, " + std::to_string(n_subjects) + "L, " +
                           std::to_string(n_trials) + "L))\n";
  text += "choice <- \nstructure(c(";
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(arm(rng));
    // The L suffix is R's mark for an integer literal.
    text += 'L';
  }
  text += ")" + dims;
  text += "reward <- \nstructure(c(";
  // The longest %.15g output, such as -1.23456789012345e-308, takes 22 characters plus the
  // terminator, so 32 is enough.
  char buffer[32];
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    // R writes up to 15 significant digits.
    std::snprintf(buffer, sizeof buffer, "%.15g", payout(rng));
    text += buffer;
  }
  // This parenthesis closes c(; the one ending dims closes structure(.
  text += ")" + dims;
  return text;
}

const std::string& data() {
  static const std::string text = make_data();
  return text;
}

void check(const velk::io::dump& context, benchmark::State& state) {
  if (context.vals_i("choice").size() !=
          static_cast<std::size_t>(n_conditions * n_subjects * n_trials) ||
      context.vals_r("reward").size() != context.vals_i("choice").size())
    state.SkipWithError("data read incompletely");
}

void BM_rdump_read_stringstream(benchmark::State& state) {
  const std::string& text = data();
  for (auto _ : state) {
    // The stream's copy of the text is part of the measured time.
    std::istringstream in(text);
    velk::io::dump context(in);
    benchmark::DoNotOptimize(&context);
    // Keeps the size check out of the measured time.
    state.PauseTiming();
    check(context, state);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_rdump_read_stringstream)->Unit(benchmark::kMillisecond);

void BM_rdump_read_file(benchmark::State& state) {
  const std::string path = "bench_rdump_read_data.R";
  {
    // The inner scope closes the file, flushing it before the first read.
    std::ofstream out(path, std::ios::binary);
    out << data();
  }
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    velk::io::dump context(in);
    benchmark::DoNotOptimize(&context);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data().size()));
}
BENCHMARK(BM_rdump_read_file)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
