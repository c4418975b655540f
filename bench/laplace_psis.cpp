// Laplace sampling on the realistic example (2 x 20 x 200, 88 parameters):
// the finite-difference Hessian, the time per draw and the peak resident
// set of a run of 10^4 and of 10^5 draws (it must not grow with the number
// of draws); psis_weights on 4000 log ratios; and the time of the dense and
// low-rank local approximations over n at history size 5, to place their
// crossover.
//
// Peak RSS: before each run the kernel's high-water mark is reset by
// writing 5 to /proc/self/clear_refs, and VmHWM is read from
// /proc/self/status after it, so each figure is that run's own peak (the
// model and data already loaded). Draws go to /dev/null through the file
// writer, as a run writes its CSV.

#include "realistic_example.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/recover_memory.hpp>
#include <velk/math/rev/functor/finite_diff_hessian_auto.hpp>
#include <velk/model/model_functional.hpp>
#include <velk/services/laplace/laplace_sample.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>
#include <velk/services/psis/psis_weights.hpp>

#include <benchmark/benchmark.h>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvex_bench::realistic_model;
using korvex_bench::realistic_point_eigen;
using korvex_model_namespace::korvex_model;
using clock_type = std::chrono::steady_clock;

// A point at which the Laplace approximation exists. The model's centred
// hierarchy has no interior joint mode (an ascent runs down the funnel of
// the group scales, the density growing without bound), so the point is the
// mode given the group scales at exp(-1): Levenberg-Marquardt over the
// other coordinates, from where a fit lies (as in the log-density
// benchmark). The full Hessian there is negative definite.
const Eigen::VectorXd& realistic_mode() {
  static const Eigen::VectorXd mode = [] {
    const korvex_model& m = realistic_model();
    const int n_c = 2;
    Eigen::VectorXd x = realistic_point_eigen(m);

    for (int c = 2 * n_c; c < 4 * n_c; ++c) x[c] = -1.0;

    // Levenberg-Marquardt over every coordinate but the group scales
    // (2 n_c ... 4 n_c - 1): the step solves (-H + lambda I) d = g on them,
    // lambda shrinking after a step that raises the density and growing
    // until one does.
    const velk::model::model_functional<korvex_model> f(m, nullptr);
    std::vector<Eigen::Index> free;
    for (Eigen::Index i = 0; i < x.size(); ++i)
      if (i < 2 * n_c || i >= 4 * n_c) free.push_back(i);
    const Eigen::Index nf = static_cast<Eigen::Index>(free.size());
    double lp, lambda = 1;
    Eigen::VectorXd g, gf(nf);
    Eigen::MatrixXd h, hf(nf, nf);
    for (int it = 0; it < 100; ++it) {
      velk::math::internal::finite_diff_hessian_auto(f, x, lp, g, h);
      for (Eigen::Index a = 0; a < nf; ++a) {
        gf[a] = g[free[a]];
        for (Eigen::Index b = 0; b < nf; ++b) hf(a, b) = h(free[a], free[b]);
      }
      if (gf.lpNorm<Eigen::Infinity>() < 1e-6) break;
      bool moved = false;
      for (int tries = 0; tries < 30 && !moved; ++tries) {
        const Eigen::LLT<Eigen::MatrixXd> damped(
            -hf + lambda * Eigen::MatrixXd::Identity(nf, nf));
        if (damped.info() == Eigen::Success) {
          const Eigen::VectorXd step = damped.solve(gf);
          Eigen::VectorXd candidate = x;
          for (Eigen::Index a = 0; a < nf; ++a) candidate[free[a]] += step[a];
          double lp_new;
          Eigen::VectorXd g_new;
          velk::math::gradient(f, candidate, lp_new, g_new);
          if (lp_new > lp) {
            x = candidate;
            moved = true;
          }
        }
        lambda = moved ? std::max(lambda / 10, 1e-12) : lambda * 10;
      }
      if (!moved) break;
    }
    return x;
  }();
  return mode;
}

void laplace_hessian(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  const Eigen::VectorXd& mode = realistic_mode();
  const velk::model::model_functional<korvex_model> f(m, nullptr);
  double lp;
  Eigen::VectorXd g;
  Eigen::MatrixXd h;
  for (auto _ : state) {
    velk::math::internal::finite_diff_hessian_auto(f, mode, lp, g, h);
    benchmark::DoNotOptimize(h.data());
  }
  state.counters["gradients"] = static_cast<double>(1 + 2 * mode.size());
}

long read_status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.compare(0, prefix.size(), prefix) == 0)
      return std::stol(line.substr(prefix.size()));
  return -1;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Notes when the draws start, from the service's own set-up message.
class draw_clock : public velk::callbacks::logger {
 public:
  clock_type::time_point draws_start;
  void info(const std::string& message) override {
    if (message == "Generating draws") draws_start = clock_type::now();
  }
};

// Bytes of the arena in use, blocks before the current one counted whole.
std::size_t arena_bytes() {
  const velk::math::stack_alloc& arena = velk::math::tape().arena;
  std::size_t bytes = 0;
  for (std::size_t b = 0; b < arena.current_block; ++b)
    bytes += arena.block_sizes[b];
  return bytes + (arena.next_free - arena.blocks[arena.current_block]);
}

// What one log_p__ evaluation would leave on the tape without its nested
// scope: the growth per draw that the scope prevents.
double tape_mb_per_evaluation() {
  const korvex_model& m = realistic_model();
  Eigen::Matrix<velk::math::var, Eigen::Dynamic, 1> theta(
      realistic_mode().size());
  const std::size_t before = arena_bytes();
  for (Eigen::Index i = 0; i < theta.size(); ++i)
    theta[i] = realistic_mode()[i];
  benchmark::DoNotOptimize(m.log_prob_propto_jacobian(theta, nullptr).val());
  const std::size_t after = arena_bytes();
  velk::math::recover_memory();
  return (after - before) / (1024.0 * 1024.0);
}

// Arguments: number of draws, calculate_lp, and whether the rows go to a
// file (/dev/null) or to the null writer; the last two split the time per
// draw between the log density, write_array and the CSV output.
void laplace_draws(benchmark::State& state) {
  const korvex_model& m = realistic_model();
  const Eigen::VectorXd& mode = realistic_mode();
  const int draws = static_cast<int>(state.range(0));
  const bool calculate_lp = state.range(1) != 0;
  const bool to_file = state.range(2) != 0;
  velk::callbacks::interrupt interrupt;
  velk::callbacks::structured_writer diagnostic;
  velk::callbacks::writer null_writer;
  double per_draw_us = 0, peak_mb = 0, start_mb = 0;
  for (auto _ : state) {
    velk::callbacks::unique_stream_writer<std::ofstream> file(
        std::make_unique<std::ofstream>("/dev/null"), "# ");
    velk::callbacks::writer& out
        = to_file ? static_cast<velk::callbacks::writer&>(file) : null_writer;
    draw_clock log;
    reset_peak_rss();
    start_mb = read_status_kb("VmHWM") / 1024.0;
    velk::services::internal::laplace_sample<true>(
        static_cast<const velk::model::model_base&>(m), mode, draws,
        calculate_lp, 1234, draws, interrupt, log, out, diagnostic);
    const auto end = clock_type::now();
    peak_mb = read_status_kb("VmHWM") / 1024.0;
    per_draw_us
        = std::chrono::duration<double, std::micro>(end - log.draws_start)
              .count()
          / draws;
  }
  state.counters["us_per_draw"] = per_draw_us;
  state.counters["rss_start_MB"] = start_mb;
  state.counters["peak_rss_MB"] = peak_mb;
  if (calculate_lp) state.counters["unscoped_tape_MB_per_draw"] = tape_mb_per_evaluation();
}

void psis_4000(benchmark::State& state) {
  boost::random::mixmax rng(0, 1, 1, 0);
  boost::random::normal_distribution<double> normal;
  Eigen::ArrayXd ratios(4000);
  for (Eigen::Index i = 0; i < ratios.size(); ++i) ratios[i] = normal(rng);
  velk::callbacks::logger log;
  for (auto _ : state) {
    Eigen::ArrayXd w = velk::services::psis::psis_weights(ratios, 189, log);
    benchmark::DoNotOptimize(w.data());
  }
}

// A history of m = 5 pairs from a quadratic, as an L-BFGS run leaves it,
// and one approximation with its 25 ELBO draws mapped (the defaults of
// history_size and num_elbo_draws).
template <bool dense>
void taylor_approximation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int m = 5;
  boost::random::mixmax rng(0, 1, 2, 0);
  boost::random::normal_distribution<double> normal;
  auto random_matrix = [&](int rows, int cols) {
    Eigen::MatrixXd out(rows, cols);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) out(i, j) = normal(rng);
    return out;
  };
  const Eigen::MatrixXd b = random_matrix(n, n);
  const Eigen::MatrixXd a
      = b * b.transpose() / n + Eigen::MatrixXd::Identity(n, n);
  const Eigen::MatrixXd s = random_matrix(n, m);
  const Eigen::MatrixXd y = a * s;
  Eigen::MatrixXd r = Eigen::MatrixXd::Zero(m, m);
  r.triangularView<Eigen::Upper>() = s.transpose() * y;
  const Eigen::VectorXd r_diag = r.diagonal();
  const Eigen::MatrixXd k = -r.triangularView<Eigen::Upper>().solve(s.transpose());
  const Eigen::VectorXd alpha = Eigen::VectorXd::Ones(n);
  const Eigen::VectorXd x = random_matrix(n, 1);
  const Eigen::VectorXd g = random_matrix(n, 1);
  const Eigen::MatrixXd u = random_matrix(n, 25);
  using namespace velk::services::pathfinder::internal;
  for (auto _ : state) {
    const taylor_approx_t approx
        = dense ? taylor_approximation_dense(y, alpha, r_diag, k, x, g)
                : taylor_approximation_sparse(y, alpha, r_diag, k, x, g);
    Eigen::MatrixXd draws = approximate_samples(Eigen::MatrixXd(u), approx);
    benchmark::DoNotOptimize(draws.data());
  }
}

}  // namespace

BENCHMARK(laplace_hessian)->Unit(benchmark::kMillisecond);
BENCHMARK(laplace_draws)
    ->ArgNames({"draws", "lp", "csv"})
    ->Args({10000, 1, 1})
    ->Args({100000, 1, 1})
    ->Args({2000, 1, 0})
    ->Args({2000, 0, 1})
    ->Args({2000, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(psis_4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(taylor_approximation, true)
    ->Name("taylor_dense")
    ->RangeMultiplier(2)
    ->Range(4, 256)
    ->Arg(11)
    ->Arg(12)
    ->Arg(24)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(taylor_approximation, false)
    ->Name("taylor_low_rank")
    ->Arg(11)
    ->Arg(12)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Arg(24)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
