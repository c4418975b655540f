/*
 * Estimates the mean-field ELBO gradient by averaging model gradients over standard normal draws
 * pushed through transform(). draw_model_gradients supplies each accepted draw to a lambda that
 * adds to two local sums, which are then averaged, scaled and handed to elbo_grad through its
 * checking setters.
 */
#ifndef VELK_VARIATIONAL_FAMILIES_NORMAL_MEANFIELD_CALC_GRAD_IMPL_HPP
#define VELK_VARIATIONAL_FAMILIES_NORMAL_MEANFIELD_CALC_GRAD_IMPL_HPP

#include <velk/math/err/check_size_match.hpp>
#include <velk/variational/families/draw_model_gradients.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <cmath>

namespace velk {
namespace variational {

// With zeta = mu + exp(omega) * eta and g = grad log p(zeta):
//   dELBO/dmu    = E[g]
//   dELBO/domega = E[g * eta] * exp(omega) + 1,
// the 1 being the entropy's derivative in each log standard deviation.
template <class M, class BaseRNG>
void normal_meanfield::calc_grad(normal_meanfield& elbo_grad, M& m,
                                 Eigen::VectorXd& cont_params,
                                 int n_monte_carlo_grad, BaseRNG& rng,
                                 callbacks::logger& logger) const {
  static const char* function =
      "velk::variational::normal_meanfield::calc_grad";
  math::check_size_match(function, "Dimension of elbo_grad",
                         elbo_grad.dimension(), "Dimension of variational q",
                         dimension());
  math::check_size_match(function, "Dimension of variational q", dimension(),
                         "Dimension of variables in model", cont_params.size());

  // Sums are kept in locals, so elbo_grad stays untouched if the drawing gives up with an
  // exception.
  Eigen::VectorXd mu_grad = Eigen::VectorXd::Zero(dimension_);
  Eigen::VectorXd omega_grad = Eigen::VectorXd::Zero(dimension_);
  internal::draw_model_gradients(
      *this, m, n_monte_carlo_grad, rng, logger, function,
      [&](const Eigen::VectorXd& eta, const Eigen::VectorXd& model_grad) {
        mu_grad += model_grad;
        omega_grad.array() += model_grad.array() * eta.array();
      });
  // The requested count is the right divisor because dropped draws do not count towards it.
  mu_grad /= static_cast<double>(n_monte_carlo_grad);
  omega_grad /= static_cast<double>(n_monte_carlo_grad);
  // exp(omega) is the same for each draw, so it is applied once after averaging. A mean g * eta of
  // 0.5 at omega = log 2 gives 0.5 * 2 + 1 = 2.
  for (int i = 0; i < dimension_; ++i)
    omega_grad.coeffRef(i) =
        omega_grad.coeff(i) * std::exp(omega_.coeff(i)) + 1.0;
  elbo_grad.set_mu(mu_grad);
  elbo_grad.set_omega(omega_grad);
}

}  // namespace variational
}  // namespace velk

#endif
