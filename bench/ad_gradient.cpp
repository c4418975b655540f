// Time per gradient against the same computation in plain double, for a sum
// of normal log densities, a scalar Kalman-style recursion and the compiled
// model's per-trial learning update. Prints each pair's ratio gradient/double
// at the end.
#include <velk/math/rev.hpp>

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using velk::math::var;
using vector_d = Eigen::Matrix<double, Eigen::Dynamic, 1>;
constexpr int n_terms = 10000;

// sum_i normal_lpdf(theta_i | mu, sigma); x = (mu, sigma, theta_1..n).
struct normal_sum {
  template <typename T>
  T operator()(const Eigen::Matrix<T, Eigen::Dynamic, 1>& x) const {
    velk::math::accumulator<T> acc;
    const T& mu = x.coeff(0);
    const T& sigma = x.coeff(1);
    for (Eigen::Index i = 2; i < x.size(); ++i)
      acc.add(velk::math::normal_lpdf<false>(x.coeff(i), mu, sigma));
    return acc.total();
  }
};

// One scalar Kalman update per observation, with a square root per step;
// x = (s, d, m0, v0).
struct kalman_recursion {
  const std::vector<double>* r;
  template <typename T>
  T operator()(const Eigen::Matrix<T, Eigen::Dynamic, 1>& x) const {
    using velk::math::sqrt;
    const T& s = x.coeff(0);
    const T& d = x.coeff(1);
    T m = x.coeff(2);
    T v = x.coeff(3);
    T out = 0.0;
    for (double rt : *r) {
      T k = v / (v + s);
      m = m + k * (rt - m);
      v = (1 - k) * v + d;
      out = out + sqrt(v) * m;
    }
    return out;
  }
};

// The compiled model's learning update of one arm per trial, then its decay:
// the Kalman gain from the squared uncertainty, the mean update, the
// uncertainty update and the decay of both; x = (v0, sig0).
struct model_update {
  const std::vector<double>* r;
  template <typename T>
  T operator()(const Eigen::Matrix<T, Eigen::Dynamic, 1>& x) const {
    using velk::math::pow;
    using velk::math::sqrt;
    const double obs2 = 16.0, decay = 0.9836, diff2 = 2.8 * 2.8;
    T v = x.coeff(0);
    T sig = x.coeff(1);
    for (double rt : *r) {
      T pe = rt - v;
      T s2 = pow(sig, 2);
      T k = s2 / (s2 + obs2);
      v = v + k * pe;
      sig = sqrt((1 - k) * s2);
      v = v * decay + (1 - decay) * 50.0;
      sig = sqrt(pow(sig, 2) * (decay * decay) + diff2);
    }
    return v + sig;
  }
};

vector_d normal_point() {
  vector_d x(n_terms + 2);
  x(0) = 0.3;
  x(1) = 1.7;
  for (int i = 0; i < n_terms; ++i) x(i + 2) = std::sin(0.01 * i) * 2.0;
  return x;
}

std::vector<double> observations() {
  std::vector<double> r(n_terms);
  for (int i = 0; i < n_terms; ++i) r[i] = std::cos(0.003 * i);
  return r;
}

const vector_d kalman_x = (vector_d(4) << 0.5, 0.1, 0.0, 1.0).finished();

void normal_double(benchmark::State& state) {
  const vector_d x = normal_point();
  for (auto _ : state) benchmark::DoNotOptimize(normal_sum()(x));
}

void normal_gradient(benchmark::State& state) {
  const vector_d x = normal_point();
  double fx;
  vector_d grad;
  for (auto _ : state) {
    velk::math::gradient(normal_sum(), x, fx, grad);
    benchmark::DoNotOptimize(grad.data());
  }
}

void kalman_double(benchmark::State& state) {
  const std::vector<double> r = observations();
  for (auto _ : state) benchmark::DoNotOptimize(kalman_recursion{&r}(kalman_x));
}

void kalman_gradient(benchmark::State& state) {
  const std::vector<double> r = observations();
  double fx;
  vector_d grad;
  for (auto _ : state) {
    velk::math::gradient(kalman_recursion{&r}, kalman_x, fx, grad);
    benchmark::DoNotOptimize(grad.data());
  }
}

void model_double(benchmark::State& state) {
  std::vector<double> r = observations();
  for (double& x : r) x = 50.0 + 30.0 * x;
  const vector_d x = (vector_d(2) << 50.0, 4.0).finished();
  for (auto _ : state) benchmark::DoNotOptimize(model_update{&r}(x));
}

void model_gradient(benchmark::State& state) {
  std::vector<double> r = observations();
  for (double& x : r) x = 50.0 + 30.0 * x;
  const vector_d x = (vector_d(2) << 50.0, 4.0).finished();
  double fx;
  vector_d grad;
  for (auto _ : state) {
    velk::math::gradient(model_update{&r}, x, fx, grad);
    benchmark::DoNotOptimize(grad.data());
  }
}

BENCHMARK(normal_double)->Unit(benchmark::kMicrosecond);
BENCHMARK(normal_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(kalman_double)->Unit(benchmark::kMicrosecond);
BENCHMARK(kalman_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(model_double)->Unit(benchmark::kMicrosecond);
BENCHMARK(model_gradient)->Unit(benchmark::kMicrosecond);

// Collects the time per iteration of every run to print the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        ns[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"normal", "kalman", "model"}) {
    const std::string g = std::string(name) + "_gradient";
    const std::string d = std::string(name) + "_double";
    if (reporter.ns.count(g) && reporter.ns.count(d))
      std::printf("%s: gradient %.1f us, double %.1f us, ratio gradient/double %.2f\n", name,
                  reporter.ns[g], reporter.ns[d], reporter.ns[g] / reporter.ns[d]);
  }
  benchmark::Shutdown();
  return 0;
}
