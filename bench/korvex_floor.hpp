#ifndef BENCH_KORVEX_FLOOR_HPP
#define BENCH_KORVEX_FLOOR_HPP

// The korvex log density (every constant kept, with the log-Jacobian of the
// constraining transforms) as a careful person would write it by hand in
// plain double: one loop over the trials that runs the Kalman learner
// alongside the softmax, fixed four-arm arrays, no argument checks, no
// term list. The model's evaluations are timed against it.

#include <velk/io/var_context.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korvex_bench {

struct floor_data {
  int nC = 0, nS = 0, nT = 0;
  std::vector<int> choice;     // [c][s][t], trial fastest
  std::vector<double> reward;  // the same

  explicit floor_data(const velk::io::var_context& context)
      : nC(context.vals_i("nConditions")[0]),
        nS(context.vals_i("nSubjects")[0]),
        nT(context.vals_i("nTrials")[0]) {
    // The context holds them column-major: condition fastest.
    const std::vector<int> ch = context.vals_i("choice");
    const std::vector<double> r = context.vals_r("reward");
    choice.resize(ch.size());
    reward.resize(r.size());
    for (int c = 0; c < nC; ++c)
      for (int s = 0; s < nS; ++s)
        for (int t = 0; t < nT; ++t) {
          const std::size_t from = c + std::size_t(nC) * (s + std::size_t(nS) * t);
          const std::size_t to = (std::size_t(c) * nS + s) * nT + t;
          choice[to] = ch[from];
          reward[to] = r[from];
        }
  }
};

// theta in the model's unconstrained order.
inline double floor_log_density(const floor_data& d, const double* theta) {
  const int nC = d.nC, nS = d.nS, nT = d.nT;
  const double log_pi = 1.1447298858494002, half_log_2pi = 0.9189385332046728;
  double log_jac = 0.0;
  // y = 10 inv_logit(x); log dy/dx = log 10 - |x| - 2 log1p(exp(-|x|)).
  auto lub = [&](double x) {
    const double e = std::exp(-std::fabs(x));
    log_jac += 2.302585092994046 - std::fabs(x) - 2 * std::log1p(e);
    return x > 0 ? 10.0 / (1.0 + e) : 10.0 * e / (1.0 + e);
  };
  auto lb = [&](double x) {
    log_jac += x;
    return std::exp(x);
  };
  const double* beta_mu_u = theta;
  const double* phi_mu = theta + nC;
  const double* beta_sd_u = theta + 2 * nC;
  const double* phi_sd_u = theta + 3 * nC;
  const double* beta_u = theta + 4 * nC;
  const double* phi = beta_u + nC * nS;

  double lp = 0.0;
  for (int c = 0; c < nC; ++c) {
    const double beta_mu = lub(beta_mu_u[c]);
    const double beta_sd = lb(beta_sd_u[c]);
    const double phi_sd = lb(phi_sd_u[c]);
    const double cauchy = -2 * log_pi - std::log1p(beta_sd * beta_sd) -
                          std::log1p(phi_sd * phi_sd);
    for (int s = 0; s < nS; ++s) {
      const double beta = lub(beta_u[c * nS + s]);
      const double p = phi[c * nS + s];
      const double zb = (beta - beta_mu) / beta_sd;
      const double zp = (p - phi_mu[c]) / phi_sd;
      lp += cauchy - 0.5 * (zb * zb + zp * zp) - std::log(beta_sd) -
            std::log(phi_sd) - 2 * half_log_2pi;

      double v[4] = {50, 50, 50, 50};
      double sig[4] = {4, 4, 4, 4};
      const int* ch = &d.choice[(std::size_t(c) * nS + s) * nT];
      const double* r = &d.reward[(std::size_t(c) * nS + s) * nT];
      for (int t = 0; t < nT; ++t) {
        if (ch[t] != 0) {
          const int a = ch[t] - 1;
          double lo[4];
          for (int k = 0; k < 4; ++k) lo[k] = beta * (v[k] + p * sig[k]);
          const double m = std::max(std::max(lo[0], lo[1]), std::max(lo[2], lo[3]));
          double z = 0.0;
          for (int k = 0; k < 4; ++k) z += std::exp(lo[k] - m);
          lp += lo[a] - m - std::log(z);
          const double s2 = sig[a] * sig[a];
          const double kgain = s2 / (s2 + 16.0);
          v[a] += kgain * (r[t] - v[a]);
          sig[a] = std::sqrt((1 - kgain) * s2);
        }
        for (int k = 0; k < 4; ++k) {
          v[k] = 0.9836 * v[k] + (1 - 0.9836) * 50.0;
          sig[k] = std::sqrt(0.9836 * 0.9836 * sig[k] * sig[k] + 2.8 * 2.8);
        }
      }
    }
  }
  return lp + log_jac;
}

}  // namespace korvex_bench

#endif
