#ifndef KORVEX_MODEL_CHOICE_LIKELIHOOD_HPP
#define KORVEX_MODEL_CHOICE_LIKELIHOOD_HPP

// The log probability of one choice under the softmax of the four arms'
// log odds lo_k = beta (v_k + phi sig_k), on fixed four-arm arrays, in the
// two ways the categorical density computes it: the double form
// (exponentials and their sum vectorised) and the form on the tape
// (exponentials one by one, summed left to right), each bit for bit.

#include <models/korvex/learner_features.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace korvex_model_namespace {
namespace internal {

// x_k = v_k + phi sig_k and lo_k = beta x_k: multiplied in the order of the
// expression beta * (v + phi * sig), hence its values.
inline void log_odds(const learner_state& s, double beta, double phi,
                     double* x, double* lo) {
  for (int k = 0; k < 4; ++k) {
    x[k] = s.v[k] + phi * s.sig[k];
    lo[k] = beta * x[k];
  }
}

// |lo_k| <= the largest double for every k: false for NaN and infinities.
inline bool all_finite(const double* lo) {
  constexpr double big = std::numeric_limits<double>::max();
  return (std::fabs(lo[0]) <= big) & (std::fabs(lo[1]) <= big) &
         (std::fabs(lo[2]) <= big) & (std::fabs(lo[3]) <= big);
}

// The categorical density's message for the first log odds that is not
// finite.
[[noreturn]] void throw_log_odds_not_finite(const double* lo);

// log softmax(lo)[arm] = lo[arm] - (m + log sum_k exp(lo_k - m)), m the
// largest lo_k, as the double categorical density computes it. The log
// odds must be finite.
inline double choice_log_prob(const double* lo, int arm) {
  const Eigen::Map<const Eigen::Array4d> l(lo);
  const double m = l.maxCoeff();
  return lo[arm] - (m + std::log((l - m).exp().sum()));
}

// The terms of one (condition, subject) pair's n chosen trials are
// computed a chunk of trials at a time: first the exponentials of every
// trial of the chunk, then the logs of their sums. Each log depends on its
// trial's exponentials; done trial by trial, the two latencies add up on
// every trial, done in two passes they overlap across trials. The values
// and the order of their summation stay those of one trial after another.
constexpr std::size_t choice_chunk = 64;

// Adds the n choice terms, in trial order, to total, as the double
// categorical density computes each. Throws the density's message at the
// first trial whose log odds are not finite.
inline void add_choice_terms(const learner_state* state,
                             const std::uint8_t* arm, std::size_t n,
                             double beta, double phi, double& total) {
  double lo_arm[choice_chunk];
  double max_lo[choice_chunk];
  double sum_exp[choice_chunk];
  double x[4];
  double lo[4];
  double sum_total = total;  // in a register across the calls of log
  for (std::size_t start = 0; start < n; start += choice_chunk) {
    const std::size_t len = std::min(choice_chunk, n - start);
    for (std::size_t i = 0; i < len; ++i) {
      log_odds(state[start + i], beta, phi, x, lo);
      if (!all_finite(lo)) throw_log_odds_not_finite(lo);
      const Eigen::Map<const Eigen::Array4d> l(lo);
      max_lo[i] = l.maxCoeff();
      sum_exp[i] = (l - max_lo[i]).exp().sum();
      lo_arm[i] = lo[arm[start + i]];
    }
    for (std::size_t i = 0; i < len; ++i)
      sum_total += lo_arm[i] - (max_lo[i] + std::log(sum_exp[i]));
  }
  total = sum_total;
}

// Runs the log-odds check of every trial, for the forms that add no term.
inline void check_choice_log_odds(const learner_state* state, std::size_t n,
                                  double beta, double phi) {
  double x[4];
  double lo[4];
  for (std::size_t i = 0; i < n; ++i) {
    log_odds(state[i], beta, phi, x, lo);
    if (!all_finite(lo)) throw_log_odds_not_finite(lo);
  }
}

// Adds the n choice terms, in trial order, to total, as the tape's
// log-sum-exp computes each (exponentials one by one, summed left to
// right), and their partial derivatives to d_beta and d_phi_per_beta. With
// the softmax weights w_k = exp(lo_k - m) / sum_j exp(lo_j - m) of each
// trial, taken from the forward pass's own exponentials:
//   d/d beta = x_arm - sum_k w_k x_k,
//   d/d phi  = beta (sig_arm - sum_k w_k sig_k),
// the second without its factor beta, which the caller applies once. Throws
// at the first trial whose log odds are not finite.
inline void add_choice_terms_and_partials(const learner_state* state,
                                          const std::uint8_t* arm,
                                          std::size_t n, double beta,
                                          double phi, double& total,
                                          double& d_beta,
                                          double& d_phi_per_beta) {
  // The arms other than each arm, in order.
  static constexpr int others[4][3] = {
      {1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  double lo_arm[choice_chunk];
  double max_lo[choice_chunk];
  double sum_exp[choice_chunk];
  double x[4];
  double lo[4];
  // Kept in locals: the calls of exp and log would otherwise make the
  // compiler store and reload them around every call.
  double sum_total = total;
  double sum_d_beta = d_beta;
  double sum_d_phi = d_phi_per_beta;
  for (std::size_t start = 0; start < n; start += choice_chunk) {
    const std::size_t len = std::min(choice_chunk, n - start);
    for (std::size_t i = 0; i < len; ++i) {
      const learner_state& s = state[start + i];
      const int a = arm[start + i];
      log_odds(s, beta, phi, x, lo);
      if (!all_finite(lo)) throw_log_odds_not_finite(lo);
      // The first largest log odds, as the tape's log-sum-exp scans.
      int top = 0;
      for (int k = 1; k < 4; ++k)
        if (lo[k] > lo[top]) top = k;
      const double m = lo[top];
      // exp(lo_top - m) = exp(0) = 1 exactly: three exponentials remain.
      double e[4];
      e[top] = 1.0;
      for (int j = 0; j < 3; ++j) {
        const int k = others[top][j];
        e[k] = std::exp(lo[k] - m);
      }
      const double sum = ((e[0] + e[1]) + e[2]) + e[3];
      const double inv_sum = 1.0 / sum;
      const double ex =
          (e[0] * x[0] + e[1] * x[1]) + (e[2] * x[2] + e[3] * x[3]);
      const double es = (e[0] * s.sig[0] + e[1] * s.sig[1]) +
                        (e[2] * s.sig[2] + e[3] * s.sig[3]);
      sum_d_beta += x[a] - ex * inv_sum;
      sum_d_phi += s.sig[a] - es * inv_sum;
      lo_arm[i] = lo[a];
      max_lo[i] = m;
      sum_exp[i] = sum;
    }
    for (std::size_t i = 0; i < len; ++i)
      sum_total += lo_arm[i] - (max_lo[i] + std::log(sum_exp[i]));
  }
  total = sum_total;
  d_beta = sum_d_beta;
  d_phi_per_beta = sum_d_phi;
}

}  // namespace internal
}  // namespace korvex_model_namespace

#endif
