#ifndef VELK_TESTS_SERVICES_SAMPLE_HIERARCHY_MODEL_HPP
#define VELK_TESTS_SERVICES_SAMPLE_HIERARCHY_MODEL_HPP

// Two normal hierarchies of four groups each, shaped as the compiled model's
// group and subject parameters are, but non-centred, so without the funnel's
// neck: per hierarchy
//   mu ~ N(0, s_mu^2), tau ~ half-Cauchy(0, s_tau), eta_j ~ N(0, 1),
//   y_j ~ N(mu + tau eta_j, sigma_j^2),
// over the unconstrained vector (mu_a, mu_b, log tau_a, log tau_b, eta_a[4],
// eta_b[4]), the Jacobian of tau = exp(u) included. Hierarchy b is
// hierarchy a shrunk tenfold with other data, so that the metric has two
// scales to learn.
//
// Its posterior moments are known by quadrature: the group effects
// integrate out in closed form, y_j | mu, tau ~ N(mu, sigma_j^2 + tau^2),
// and given (mu, tau, y_j) eta_j is normal with mean (y_j - mu) tau /
// (sigma_j^2 + tau^2) and variance sigma_j^2 / (sigma_j^2 + tau^2), which
// leaves a two-dimensional integral per hierarchy.

#include <mcmc/analytic_model.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace velk_test {

struct hierarchy {
  double y[4], sigma[4], s_mu, s_tau;
};

inline const hierarchy& hierarchy_a() {
  static const hierarchy h{{28, 8, -3, 7}, {15, 10, 16, 11}, 5, 5};
  return h;
}
inline const hierarchy& hierarchy_b() {
  static const hierarchy h{{2.1, -0.4, 1.6, 0.3}, {1.5, 1.0, 1.6, 1.1}, 0.5,
                           0.5};
  return h;
}

inline density_fn two_hierarchies_density() {
  return [](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    if (grad) grad->setZero(12);
    double lp = 0;
    for (int k = 0; k < 2; ++k) {
      const hierarchy& h = k == 0 ? hierarchy_a() : hierarchy_b();
      const double mu = x(k), u = x(2 + k), tau = std::exp(u);
      const double t2 = tau * tau / (h.s_tau * h.s_tau);
      // log N(mu) + log half-Cauchy(tau) + log |dtau/du|.
      lp += -0.5 * mu * mu / (h.s_mu * h.s_mu) - std::log1p(t2) + u;
      double d_mu = -mu / (h.s_mu * h.s_mu);
      double d_u = 1 - 2 * t2 / (1 + t2);
      for (int j = 0; j < 4; ++j) {
        const int i = 4 + 4 * k + j;
        const double eta = x(i), s2 = h.sigma[j] * h.sigma[j];
        const double resid = h.y[j] - mu - tau * eta;
        lp += -0.5 * eta * eta - 0.5 * resid * resid / s2;
        // d/d(mu, u, eta) of the likelihood term: r (1, tau eta, tau).
        const double r = resid / s2;
        d_mu += r;
        d_u += r * tau * eta;
        if (grad) (*grad)(i) = -eta + r * tau;
      }
      if (grad) {
        (*grad)(k) = d_mu;
        (*grad)(2 + k) = d_u;
      }
    }
    return lp;
  };
}

// Posterior means and variances of the twelve unconstrained coordinates.
struct posterior_moments {
  Eigen::VectorXd mean, variance;
};

// A product rule on a uniform grid over mu in +-8 s_mu and log tau from
// log s_tau - 16 to log s_tau + 8; the integrand is smooth and its tails
// beyond the grid hold less than 1e-7 of the mass, so the rule's error is
// far below any Monte-Carlo error in sight.
inline posterior_moments two_hierarchies_moments() {
  posterior_moments m{Eigen::VectorXd::Zero(12), Eigen::VectorXd::Zero(12)};
  const int n_mu = 401, n_u = 601;
  for (int k = 0; k < 2; ++k) {
    const hierarchy& h = k == 0 ? hierarchy_a() : hierarchy_b();
    const double u0 = std::log(h.s_tau);
    // The log posterior density of (mu, u) at grid point (a, b), and the
    // conditional mean and second moment of each eta_j there.
    auto point = [&](int a, int b, double* mu, double* u, double* eta_m1,
                     double* eta_m2) {
      *mu = h.s_mu * (-8 + 16.0 * a / (n_mu - 1));
      *u = u0 - 16 + 24.0 * b / (n_u - 1);
      const double tau = std::exp(*u);
      double log_w = -0.5 * *mu * *mu / (h.s_mu * h.s_mu)
                     - std::log1p(tau * tau / (h.s_tau * h.s_tau)) + *u;
      for (int j = 0; j < 4; ++j) {
        const double s2 = h.sigma[j] * h.sigma[j], v = s2 + tau * tau;
        const double d = h.y[j] - *mu;
        log_w += -0.5 * std::log(v) - 0.5 * d * d / v;
        eta_m1[j] = d * tau / v;
        eta_m2[j] = eta_m1[j] * eta_m1[j] + s2 / v;
      }
      return log_w;
    };
    double mu, u, e1[4], e2[4];
    double top = -INFINITY;
    for (int a = 0; a < n_mu; ++a)
      for (int b = 0; b < n_u; ++b)
        top = std::max(top, point(a, b, &mu, &u, e1, e2));
    // Sums of w, w x and w x^2 for mu, u and each eta_j, the weights
    // relative to the largest so that none overflows.
    double total = 0, s1[6] = {0}, s2[6] = {0};
    for (int a = 0; a < n_mu; ++a)
      for (int b = 0; b < n_u; ++b) {
        const double w = std::exp(point(a, b, &mu, &u, e1, e2) - top);
        total += w;
        s1[0] += w * mu;
        s2[0] += w * mu * mu;
        s1[1] += w * u;
        s2[1] += w * u * u;
        for (int j = 0; j < 4; ++j) {
          s1[2 + j] += w * e1[j];
          s2[2 + j] += w * e2[j];
        }
      }
    const int index[6] = {k, 2 + k, 4 + 4 * k, 5 + 4 * k, 6 + 4 * k,
                          7 + 4 * k};
    for (int c = 0; c < 6; ++c) {
      const double mean = s1[c] / total;
      m.mean(index[c]) = mean;
      m.variance(index[c]) = s2[c] / total - mean * mean;
    }
  }
  return m;
}

}  // namespace velk_test

#endif
