/*
 * Updates a variational family in place from an ELBO gradient and a running average of squared
 * gradients. Each overload checks dimensions, scales eta for the iteration, then passes the raw
 * storage of the mean and of the scale parameters to one shared loop.
 */
#include <velk/math/err/check_size_match.hpp>
#include <velk/variational/adaptive_step.hpp>

#include <Eigen/Core>

#include <cmath>

namespace velk {
namespace variational {
namespace internal {
namespace {

// With eta_scaled 1, s 0 and a first gradient of 3, s becomes 9 and q grows by 3 / (3 + 1) = 0.75.
void step_entries(double* q, const double* g, double* s, Eigen::Index n,
                  double eta_scaled, bool first) {
  for (Eigen::Index i = 0; i < n; ++i) {
    const double g_squared = g[i] * g[i];
    s[i] = first ? s[i] + g_squared : 0.9 * s[i] + 0.1 * g_squared;
    // The added 1.0 keeps the divisor above zero when s is 0, so a zero gradient gives a zero step
    // and not 0 / 0.
    q[i] += (eta_scaled * g[i]) / (std::sqrt(s[i]) + 1.0);
  }
}

// Must run before step_entries, which walks raw pointers and has no bounds of its own.
template <class Q>
void check_dimensions(const char* function, const Q& variational,
                      const Q& elbo_grad, const Q& squared_grad_avg) {
  math::check_size_match(function, "Dimension of lhs", variational.dimension(),
                         "Dimension of rhs", elbo_grad.dimension());
  math::check_size_match(function, "Dimension of lhs", variational.dimension(),
                         "Dimension of rhs", squared_grad_avg.dimension());
}

}  // namespace

void adaptive_step(normal_meanfield& variational,
                   const normal_meanfield& elbo_grad,
                   normal_meanfield& squared_grad_avg, double eta, int t) {
  check_dimensions("velk::variational::normal_meanfield::operator+=",
                   variational, elbo_grad, squared_grad_avg);
  // An eta of 10 is scaled to 5 at t = 4.
  const double eta_scaled = eta / std::sqrt(static_cast<double>(t));
  const Eigen::Index n = variational.dimension_;
  step_entries(variational.mu_.data(), elbo_grad.mu_.data(),
               squared_grad_avg.mu_.data(), n, eta_scaled, t == 1);
  step_entries(variational.omega_.data(), elbo_grad.omega_.data(),
               squared_grad_avg.omega_.data(), n, eta_scaled, t == 1);
}

void adaptive_step(normal_fullrank& variational,
                   const normal_fullrank& elbo_grad,
                   normal_fullrank& squared_grad_avg, double eta, int t) {
  check_dimensions("velk::variational::normal_fullrank::operator+=",
                   variational, elbo_grad, squared_grad_avg);
  const double eta_scaled = eta / std::sqrt(static_cast<double>(t));
  const Eigen::Index n = variational.dimension_;
  step_entries(variational.mu_.data(), elbo_grad.mu_.data(),
               squared_grad_avg.mu_.data(), n, eta_scaled, t == 1);
  // Covers all n * n entries; those above the diagonal stay 0 as long as their gradient is 0.
  step_entries(variational.L_chol_.data(), elbo_grad.L_chol_.data(),
               squared_grad_avg.L_chol_.data(), n * n, eta_scaled, t == 1);
}

}  // namespace internal
}  // namespace variational
}  // namespace velk
