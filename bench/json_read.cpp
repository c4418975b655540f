// Reading a data file shaped like the model's (choice and reward arrays of
// 4 conditions x 200 subjects x 500 trials) into a json_data, from opening
// the file to the finished context, against the floor: RapidJSON's own
// reader, with the same flags, parsing the same bytes already in memory
// with a handler that does nothing. Prints MB/s of each and their ratio.

#include <velk/json/json_data.hpp>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int n_conditions = 4, n_subjects = 200, n_trials = 500;

// Written the way Python's json.dump writes it: ", " between elements,
// shortest round-trip reals.
std::string make_document() {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> arm(1, 4);
  std::normal_distribution<double> reward(50.0, 12.0);
  std::ostringstream out;
  out << "{\"nSubjects\": " << n_subjects << ", \"nTrials\": " << n_trials
      << ", \"nConditions\": " << n_conditions << ", \"choice\": [";
  for (int c = 0; c < n_conditions; ++c) {
    out << (c ? ", [" : "[");
    for (int s = 0; s < n_subjects; ++s) {
      out << (s ? ", [" : "[");
      for (int t = 0; t < n_trials; ++t) out << (t ? ", " : "") << arm(rng);
      out << "]";
    }
    out << "]";
  }
  out << "], \"reward\": [";
  char buf[32];
  for (int c = 0; c < n_conditions; ++c) {
    out << (c ? ", [" : "[");
    for (int s = 0; s < n_subjects; ++s) {
      out << (s ? ", [" : "[");
      for (int t = 0; t < n_trials; ++t) {
        std::snprintf(buf, sizeof buf, "%.17g", reward(rng));
        out << (t ? ", " : "") << buf;
      }
      out << "]";
    }
    out << "]";
  }
  out << "]}";
  return out.str();
}

struct data_file {
  std::string path;
  std::string text;
  std::size_t bytes;
  data_file() {
    path = "/tmp/bench_json_read_" + std::to_string(::getpid()) + ".json";
    text = make_document();
    std::ofstream(path, std::ios::binary) << text;
    bytes = text.size();
  }
  ~data_file() { std::remove(path.c_str()); }
};

const data_file& file() {
  static const data_file f;
  return f;
}

void BM_json_data(benchmark::State& state) {
  const data_file& f = file();
  for (auto _ : state) {
    std::ifstream in(f.path);
    velk::json::json_data data(in);
    benchmark::DoNotOptimize(data.contains_i("choice"));
  }
  std::ifstream in(f.path);
  const velk::json::json_data data(in);
  if (data.vals_r("reward").size() != std::size_t(n_conditions) * n_subjects * n_trials)
    state.SkipWithError("reward not read whole");
  state.SetBytesProcessed(state.iterations() * f.bytes);
}

struct null_handler
    : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, null_handler> {};

void BM_rapidjson_floor(benchmark::State& state) {
  const data_file& f = file();
  for (auto _ : state) {
    rapidjson::MemoryStream stream(f.text.data(), f.text.size());
    rapidjson::Reader reader;
    null_handler handler;
    const unsigned flags = rapidjson::kParseValidateEncodingFlag
                           | rapidjson::kParseFullPrecisionFlag
                           | rapidjson::kParseNanAndInfFlag;
    if (reader.Parse<flags>(stream, handler).IsError())
      state.SkipWithError("floor parse failed");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}

BENCHMARK(BM_rapidjson_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_json_data)->Unit(benchmark::kMillisecond);

// The console output plus the fastest time per pass of each benchmark over
// its repetitions (the one least disturbed by other work on the machine),
// for the ratio.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        const double t =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        const std::string name = run.run_name.str();
        const auto it = seconds.find(name);
        if (it == seconds.end() || t < it->second) seconds[name] = t;
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto floor = reporter.seconds.find("BM_rapidjson_floor");
  const auto full = reporter.seconds.find("BM_json_data");
  if (floor != reporter.seconds.end() && full != reporter.seconds.end()) {
    const double mb = file().bytes / 1e6;
    std::cout << "file: " << mb << " MB\n"
              << "floor: " << floor->second * 1e3 << " ms, "
              << mb / floor->second << " MB/s\n"
              << "json_data: " << full->second * 1e3 << " ms, "
              << mb / full->second << " MB/s\n"
              << "json_data / floor: " << full->second / floor->second
              << "\n";
  }
  benchmark::Shutdown();
  return 0;
}
