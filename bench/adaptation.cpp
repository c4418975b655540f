// Cost of warm-up adaptation per iteration: one dual-averaging update plus
// one windowed metric step, averaged over a whole default warm-up of 1000
// iterations (so the five window closes are included), for the diagonal and
// dense metrics at several dimensions. Prints the time per warm-up iteration;
// compare with the time of one gradient (bench_korvex_log_prob), of which a
// transition takes several.
#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/covar_adaptation.hpp>
#include <velk/mcmc/stepsize_adaptation.hpp>
#include <velk/mcmc/var_adaptation.hpp>

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <vector>

namespace {

constexpr int num_warmup = 1000;

// Draws fixed in advance, so that the loop times only the adaptation.
Eigen::MatrixXd draws(int dim) {
  Eigen::MatrixXd q(dim, num_warmup);
  for (int k = 0; k < num_warmup; ++k)
    for (int i = 0; i < dim; ++i) q(i, k) = std::sin(0.37 * k + i) * (1 + i);
  return q;
}

struct diag {
  using adaptation = velk::mcmc::var_adaptation;
  static Eigen::VectorXd unit(int dim) { return Eigen::VectorXd::Ones(dim); }
  static bool learn(adaptation& a, Eigen::VectorXd& m,
                    const Eigen::VectorXd& q) {
    return a.learn_variance(m, q);
  }
};

struct dense {
  using adaptation = velk::mcmc::covar_adaptation;
  static Eigen::MatrixXd unit(int dim) {
    return Eigen::MatrixXd::Identity(dim, dim);
  }
  static bool learn(adaptation& a, Eigen::MatrixXd& m,
                    const Eigen::VectorXd& q) {
    return a.learn_covariance(m, q);
  }
};

template <typename Metric>
void warmup(benchmark::State& state) {
  const int dim = static_cast<int>(state.range(0));
  const Eigen::MatrixXd q = draws(dim);
  velk::callbacks::logger logger;
  Eigen::VectorXd point(dim);
  for (auto _ : state) {
    velk::mcmc::stepsize_adaptation stepsize;
    typename Metric::adaptation metric(dim);
    metric.set_window_params(num_warmup, 75, 50, 25, logger);
    auto inv_metric = Metric::unit(dim);
    double eps = 0.5;
    for (int k = 0; k < num_warmup; ++k) {
      point = q.col(k);
      stepsize.learn_stepsize(eps, 0.8);
      if (Metric::learn(metric, inv_metric, point)) stepsize.restart();
    }
    benchmark::DoNotOptimize(inv_metric.data());
  }
  // Seconds per warm-up iteration.
  state.counters["per_iteration"] = benchmark::Counter(
      num_warmup, benchmark::Counter::kIsIterationInvariantRate |
                      benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(warmup, diag)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(warmup, dense)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
