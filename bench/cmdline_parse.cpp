// Building the argument tree, parsing a typical sampling command line and
// printing the parsed tree, as the driver does once per run. All three
// should be far below a millisecond; the point is to catch quadratic work
// in the walks, lookups or printing.
#include <velk/callbacks/stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/cmdline/argument_parser.hpp>
#include <velk/cmdline/argument_tree.hpp>
#include <velk/cmdline/get_arg_val.hpp>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Laid out like argv, program name first. Order carries meaning: delta=0.9 comes after sample and
// adapt, the path under which build_and_parse looks it up.
const std::vector<const char*> command = {"korvex",
                                          "sample",
                                          "num_samples=2000",
                                          "num_warmup=1500",
                                          "adapt",
                                          "delta=0.9",
                                          "window=30",
                                          "algorithm=hmc",
                                          "engine=nuts",
                                          "max_depth=12",
                                          "metric=dense_e",
                                          "num_chains=4",
                                          "data",
                                          "file=examples/small.json",
                                          "init=0.5",
                                          "random",
                                          "seed=20240311",
                                          "output",
                                          "file=fit.csv",
                                          "refresh=200",
                                          "sig_figs=9"};

// The tree is local to the loop body, so its destruction is timed with its construction.
// build_and_parse pays the same cost, so subtracting this figure leaves roughly the parse and
// lookup.
void build_tree(benchmark::State& state) {
  for (auto _ : state) {
    cmdvelk::argument_tree tree;
    benchmark::DoNotOptimize(tree.arguments().data());
  }
}
BENCHMARK(build_tree)->Unit(benchmark::kMicrosecond);

void build_and_parse(benchmark::State& state) {
  velk::callbacks::writer discard;
  for (auto _ : state) {
    cmdvelk::argument_tree tree;
    cmdvelk::argument_parser parser(tree.arguments());
    // The vector is const, so data() yields pointers that may not be reassigned. The cast only
    // fits the parameter type, and parse_args must leave the array unchanged, since both parsing
    // benchmarks share it.
    const int code = parser.parse_args(static_cast<int>(command.size()),
                                       const_cast<const char**>(command.data()),
                                       discard, discard);
    // A nonzero code turns the result into an error, so a command rejected early can't pass for a
    // fast parse.
    if (code != 0)
      state.SkipWithError("the command did not parse");
    benchmark::DoNotOptimize(cmdvelk::get_arg_val<double>(
        parser, "method", "sample", "adapt", "delta"));
  }
}
BENCHMARK(build_and_parse)->Unit(benchmark::kMicrosecond);

// Building and parsing happen once, before the loop, so only printing is timed.
void print_parsed_tree(benchmark::State& state) {
  velk::callbacks::writer discard;
  cmdvelk::argument_tree tree;
  cmdvelk::argument_parser parser(tree.arguments());
  if (parser.parse_args(static_cast<int>(command.size()),
                        const_cast<const char**>(command.data()), discard,
                        discard) != 0)
    state.SkipWithError("the command did not parse");
  std::ostringstream out;
  velk::callbacks::stream_writer w(out, "# ");
  for (auto _ : state) {
    // Emptying the stream also resets its write position. Without this the text would grow with
    // each iteration, and tellp below would no longer give the length of one printout.
    out.str("");
    parser.print(w);
    benchmark::DoNotOptimize(out.tellp());
  }
}
BENCHMARK(print_parsed_tree)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
