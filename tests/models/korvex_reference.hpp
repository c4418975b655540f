#ifndef TESTS_MODELS_KORVEX_REFERENCE_HPP
#define TESTS_MODELS_KORVEX_REFERENCE_HPP

// A plain, loop-by-loop double implementation of the korvex model's
// constraining transforms, log density and log likelihoods, written
// straight from the model's equations, to check the compiled model against.

#include "korvex_data.hpp"

#include <cmath>
#include <vector>

namespace korvex_test {

struct reference_point {
  std::vector<double> beta_mu, phi_mu, beta_sd, phi_sd;
  std::vector<std::vector<double>> beta, phi;  // [c][s]
  double log_jacobian = 0.0;
};

inline double inv_logit(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// theta in the unconstrained order: the four group arrays, then beta and
// phi condition by condition with the subject fastest.
inline reference_point constrain(const std::vector<double>& theta, int nC,
                                 int nS) {
  reference_point p;
  std::size_t k = 0;
  auto lub = [&](double x) {
    const double s = inv_logit(x);
    p.log_jacobian += std::log(10.0) + std::log(s) + std::log1p(-s);
    return 10.0 * s;
  };
  auto lb = [&](double x) {
    p.log_jacobian += x;
    return std::exp(x);
  };
  for (int c = 0; c < nC; ++c) p.beta_mu.push_back(lub(theta[k++]));
  for (int c = 0; c < nC; ++c) p.phi_mu.push_back(theta[k++]);
  for (int c = 0; c < nC; ++c) p.beta_sd.push_back(lb(theta[k++]));
  for (int c = 0; c < nC; ++c) p.phi_sd.push_back(lb(theta[k++]));
  p.beta.assign(nC, std::vector<double>(nS));
  p.phi.assign(nC, std::vector<double>(nS));
  for (int c = 0; c < nC; ++c)
    for (int s = 0; s < nS; ++s) p.beta[c][s] = lub(theta[k++]);
  for (int c = 0; c < nC; ++c)
    for (int s = 0; s < nS; ++s) p.phi[c][s] = theta[k++];
  return p;
}

// The Kalman learner on one subject and condition: calls
// on_choice(t, log probability of the choice) for every trial with a
// choice.
template <typename F>
void run_learner(const data_set& d, int c, int s, double beta, double phi,
                 F on_choice) {
  const double decay = 0.9836;
  double v[4] = {50, 50, 50, 50};
  double sig[4] = {4, 4, 4, 4};
  for (int t = 0; t < d.nT; ++t) {
    const int ch = d.choice[c][s][t];
    if (ch != 0) {
      double logit[4];
      double mx = -INFINITY;
      for (int k = 0; k < 4; ++k) {
        logit[k] = beta * (v[k] + phi * sig[k]);
        mx = std::max(mx, logit[k]);
      }
      double z = 0;
      for (int k = 0; k < 4; ++k) z += std::exp(logit[k] - mx);
      on_choice(t, logit[ch - 1] - mx - std::log(z));
      const int a = ch - 1;
      const double pe = d.reward[c][s][t] - v[a];
      const double kgain = sig[a] * sig[a] / (sig[a] * sig[a] + 16.0);
      v[a] += kgain * pe;
      sig[a] = std::sqrt((1 - kgain) * sig[a] * sig[a]);
    }
    for (int k = 0; k < 4; ++k) {
      v[k] = decay * v[k] + (1 - decay) * 50.0;
      sig[k] = std::sqrt(decay * decay * sig[k] * sig[k] + 2.8 * 2.8);
    }
  }
}

// The log density with every constant (drop_constants false) or without
// the constants of the Cauchy and normal terms, as the differentiable
// propto forms compute it.
inline double reference_log_density(const data_set& d,
                                    const std::vector<double>& theta,
                                    bool drop_constants, bool jacobian) {
  const double pi = 3.14159265358979323846;
  const reference_point p = constrain(theta, d.nC, d.nS);
  double lp = 0.0;
  auto cauchy = [&](double y) {
    return -std::log1p(y * y) - (drop_constants ? 0.0 : std::log(pi));
  };
  auto normal = [&](double y, double mu, double sd) {
    const double z = (y - mu) / sd;
    return -0.5 * z * z - std::log(sd) -
           (drop_constants ? 0.0 : 0.5 * std::log(2 * pi));
  };
  for (int s = 0; s < d.nS; ++s)
    for (int c = 0; c < d.nC; ++c) {
      lp += cauchy(p.beta_sd[c]) + cauchy(p.phi_sd[c]);
      lp += normal(p.beta[c][s], p.beta_mu[c], p.beta_sd[c]);
      lp += normal(p.phi[c][s], p.phi_mu[c], p.phi_sd[c]);
      run_learner(d, c, s, p.beta[c][s], p.phi[c][s],
                  [&](int, double lpc) { lp += lpc; });
    }
  return lp + (jacobian ? p.log_jacobian : 0.0);
}

// log_lik [s][t] (NaN on trials without a choice) of the first condition.
inline std::vector<std::vector<double>> reference_log_lik(
    const data_set& d, const std::vector<double>& theta) {
  const reference_point p = constrain(theta, d.nC, d.nS);
  std::vector<std::vector<double>> ll(d.nS, std::vector<double>(d.nT, NAN));
  for (int s = 0; s < d.nS; ++s)
    run_learner(d, 0, s, p.beta[0][s], p.phi[0][s],
                [&](int t, double lpc) { ll[s][t] = lpc; });
  return ll;
}

}  // namespace korvex_test

#endif
