// The held output stream of the driver against a plain std::ofstream
// writing the same bytes to a new file: rows of about 4 KB through the CSV
// writer (formatted a buffer at a time, one flush per row), and lines of
// about 100 KB written a token at a time without a flush, as a stream
// formats a wide matrix (a dense metric in JSON). Each case writes 1 MB and closes the file. The
// summary prints held / plain for each; the target is at most 1.2.

#include "fastest_reporter.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <velk/callbacks/write_row.hpp>
#include <velk/cmdline/held_file_buf.hpp>
#include <velk/cmdline/output_group.hpp>

namespace {

constexpr std::size_t total_bytes = std::size_t(1) << 20;

std::string temp_path() {
  return "/tmp/velk_bench_held_stream_" + std::to_string(::getpid())
         + ".csv";
}

// Values of six significant digits, about eight characters each.
std::vector<double> values(std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = 1.0 / 3 + 0.0123457 * i;
  return v;
}

// A file of the driver's kind as the driver makes it (committed, so that
// it writes as it goes) or a plain file stream; writes, then closes.
template <bool held, typename Write>
void to_new_file(const std::string& path, Write&& write) {
  if (held) {
    cmdvelk::output_group group;
    auto stream = group.create(path, cmdvelk::output_kind::csv, -1);
    group.commit();
    write(*stream);
    group.close();
  } else {
    std::ofstream stream(path);
    write(stream);
    stream.close();
  }
}

template <bool held>
void rows_of_4kb(benchmark::State& state) {
  const std::vector<double> row = values(512);
  const std::string path = temp_path();
  for (auto _ : state) {
    // What the CSV writer does with a row of values.
    to_new_file<held>(path, [&](std::ostream& out) {
      for (std::size_t written = 0; written < total_bytes; written += 4096)
        velk::callbacks::internal::write_row(out, row);
    });
  }
  std::ifstream in(path, std::ios::ate | std::ios::binary);
  state.SetBytesProcessed(static_cast<long long>(in.tellg())
                          * state.iterations());
  std::remove(path.c_str());
}

template <bool held>
void lines_of_100kb_by_token(benchmark::State& state) {
  const std::vector<double> line = values(12500);
  const std::string path = temp_path();
  for (auto _ : state) {
    to_new_file<held>(path, [&](std::ostream& out) {
      for (int l = 0; l < 10; ++l) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
          out << line[i] << ", ";
        out << line.back() << '\n';
      }
    });
  }
  std::ifstream in(path, std::ios::ate | std::ios::binary);
  state.SetBytesProcessed(static_cast<long long>(in.tellg())
                          * state.iterations());
  std::remove(path.c_str());
}

BENCHMARK(rows_of_4kb<true>)->Name("rows_of_4kb/held")->Unit(
    benchmark::kMillisecond);
BENCHMARK(rows_of_4kb<false>)->Name("rows_of_4kb/plain")->Unit(
    benchmark::kMillisecond);
BENCHMARK(lines_of_100kb_by_token<true>)
    ->Name("lines_of_100kb_by_token/held")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lines_of_100kb_by_token<false>)
    ->Name("lines_of_100kb_by_token/plain")
    ->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  korvex_bench::fastest_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* c : {"rows_of_4kb", "lines_of_100kb_by_token"}) {
    const double held = reporter.seconds[std::string(c) + "/held"];
    const double plain = reporter.seconds[std::string(c) + "/plain"];
    if (held > 0 && plain > 0)
      std::printf("%-24s held %7.2f ms, plain %7.2f ms: held / plain %.2f "
                  "(target <= 1.2)\n",
                  c, held * 1e3, plain * 1e3, held / plain);
  }
  benchmark::Shutdown();
  return 0;
}
