// Reading an output CSV file back: 2000 draws of 1000 columns, with the
// configuration comments, the adaptation block of a diagonal metric and
// the timing lines the sampler writes. Reports the throughput in MB/s.
#include <velk/io/velk_csv_reader.hpp>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <istream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

constexpr int n_draws = 2000;
constexpr int n_columns = 1000;
// Must equal both the number of names in the fixed part of the header and the number of values
// written ahead of the inner loop in each row. The remaining 1000 - 7 = 993 columns are
// parameters.
constexpr int n_sampler_columns = 7;

// Sections are written in the order csv_read consumes them: configuration, header, adaptation,
// draws, timing. The fixed seed repeats the same text from run to run.
std::string make_csv() {
  std::mt19937 rng(20240601);
  std::normal_distribution<double> normal(0, 1);
  std::ostringstream out;
  // num_samples is literal text here and doesn't follow n_draws, so change the two together.
  out << "# model = korvex_model\n"
         "# method = sample (Default)\n"
         "#   sample\n"
         "#     num_samples = 2000\n"
         "#     num_warmup = 1000 (Default)\n"
         "#     save_warmup = false (Default)\n"
         "#     thin = 1 (Default)\n"
         "#     adapt\n"
         "#       engaged = true (Default)\n"
         "#       gamma = 0.05 (Default)\n"
         "#       delta = 0.8 (Default)\n"
         "#       kappa = 0.75 (Default)\n"
         "#       t0 = 10 (Default)\n"
         "#       init_buffer = 75 (Default)\n"
         "#       term_buffer = 50 (Default)\n"
         "#       window = 25 (Default)\n"
         "#     algorithm = hmc (Default)\n"
         "#       hmc\n"
         "#         engine = nuts (Default)\n"
         "#           nuts\n"
         "#             max_depth = 10 (Default)\n"
         "#         metric = diag_e (Default)\n"
         "#         metric_file =  (Default)\n"
         "#         stepsize = 1 (Default)\n"
         "#         stepsize_jitter = 0 (Default)\n"
         "#     num_chains = 1 (Default)\n"
         "# id = 1 (Default)\n"
         "# data\n"
         "#   file = bandit.json\n"
         "# init = 2 (Default)\n"
         "# random\n"
         "#   seed = 1234\n"
         "# output\n"
         "#   file = output.csv (Default)\n"
         "#   diagnostic_file =  (Default)\n"
         "#   refresh = 100 (Default)\n"
         "#   sig_figs = -1 (Default)\n"
         "# num_threads = 1 (Default)\n"
         "# velk_version_major = 2\n"
         "# velk_version_minor = 36\n"
         "# velk_version_patch = 0\n";
  out << "lp__,accept_stat__,stepsize__,treedepth__,n_leapfrog__,"
         "divergent__,energy__";
  // Names count from one: column 7 becomes beta.1 and column 999 becomes beta.993.
  for (int j = n_sampler_columns; j < n_columns; ++j)
    out << ",beta." << (j - n_sampler_columns + 1);
  out << "\n# Adaptation terminated\n# Step size = 0.412583\n"
         "# Diagonal elements of inverse mass matrix:\n# ";
  // One element per parameter column, with a separator before all but the first.
  for (int j = n_sampler_columns; j < n_columns; ++j)
    out << (j > n_sampler_columns ? ", " : "") << 0.5 + normal(rng) * 0.1;
  out << "\n";
  for (int i = 0; i < n_draws; ++i) {
    out << -1200 + normal(rng) << ',' << 0.8 + 0.1 * normal(rng)
        << ",0.412583," << 4 << ',' << 15 << ",0," << 1210 + normal(rng);
    // The factor runs from 1 (j = 7) to 7 (j = 13) and repeats, so columns differ in scale.
    for (int j = n_sampler_columns; j < n_columns; ++j)
      out << ',' << normal(rng) * (1 + j % 7);
    out << '\n';
  }
  out << "\n#  Elapsed Time: 12.345 seconds (Warm-up)\n"
         "#                23.456 seconds (Sampling)\n"
         "#                35.801 seconds (Total)\n\n";
  return out.str();
}

// Reads a string in place, so the copy into a string stream is not timed.
class memory_buffer : public std::streambuf {
 public:
  // The whole text becomes the get area. With no underflow override, its end reads as end of file.
  // Seeking isn't supported either, so readers must move forward only. The string must outlive the
  // buffer, which holds pointers into it; the cast is there because setg takes char*.
  explicit memory_buffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

void csv_read(benchmark::State& state) {
  const std::string csv = make_csv();
  for (auto _ : state) {
    // A fresh buffer starts again at the first character, and a fresh record puts its allocations
    // inside the timing.
    memory_buffer buffer(csv);
    std::istream in(&buffer);
    velk::io::velk_csv record;
    // The four calls share one stream, each starting where the previous one stopped, so their
    // order must match the file's.
    velk::io::velk_csv_reader::read_metadata(in, record.metadata);
    velk::io::velk_csv_reader::read_header(in, record.header);
    velk::io::velk_csv_reader::read_adaptation(in, record.adaptation);
    velk::io::velk_csv_reader::read_samples(in, record.samples,
                                            record.timing);
    // Guards the throughput figure: a reader that stopped early would otherwise look fast.
    if (record.samples.rows() != n_draws || record.samples.cols() != n_columns)
      state.SkipWithError("wrong shape");
    benchmark::DoNotOptimize(record.samples.data());
  }
  const double bytes
      = static_cast<double>(state.iterations()) * static_cast<double>(csv.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // kIsRate divides by elapsed time, giving decimal megabytes (1e6 bytes) per second.
  state.counters["MB/s"]
      = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(csv.size()) / 1e6;
}

}  // namespace

BENCHMARK(csv_read)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
