#ifndef KORVEX_BENCH_FASTEST_REPORTER_HPP
#define KORVEX_BENCH_FASTEST_REPORTER_HPP

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace korvex_bench {

// Keeps each benchmark's fastest time per iteration over its repetitions
// (the one least disturbed by other work on the machine), by its run name,
// so that the ratios can be printed after the table.
class fastest_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        const double t =
            r.real_accumulated_time / static_cast<double>(r.iterations);
        const std::string name = r.run_name.str();
        const auto it = seconds.find(name);
        if (it == seconds.end() || t < it->second) seconds[name] = t;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace korvex_bench

#endif
