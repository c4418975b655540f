#ifndef VELK_VARIATIONAL_FAMILIES_NORMAL_FULLRANK_CALC_GRAD_IMPL_HPP
#define VELK_VARIATIONAL_FAMILIES_NORMAL_FULLRANK_CALC_GRAD_IMPL_HPP

#include <velk/math/err/check_size_match.hpp>
#include <velk/variational/families/draw_model_gradients.hpp>
#include <velk/variational/families/normal_fullrank.hpp>

namespace velk {
namespace variational {

// With zeta = mu + L eta and g = grad log p(zeta):
//   dELBO/dmu = E[g]
//   dELBO/dL  = lower(E[g eta^T]) + diag(1 / L_dd),
// lower() keeping the diagonal and below (L stays triangular) and the
// diagonal term being the derivative of the entropy's log |det L|.
template <class M, class BaseRNG>
void normal_fullrank::calc_grad(normal_fullrank& elbo_grad, M& m,
                                Eigen::VectorXd& cont_params,
                                int n_monte_carlo_grad, BaseRNG& rng,
                                callbacks::logger& logger) const {
  static const char* function =
      "velk::variational::normal_fullrank::calc_grad";
  math::check_size_match(function, "Dimension of elbo_grad",
                         elbo_grad.dimension(), "Dimension of variational q",
                         dimension());
  math::check_size_match(function, "Dimension of variational q", dimension(),
                         "Dimension of variables in model", cont_params.size());

  const int d = dimension_;
  Eigen::VectorXd mu_grad = Eigen::VectorXd::Zero(d);
  Eigen::MatrixXd L_grad = Eigen::MatrixXd::Zero(d, d);
  internal::draw_model_gradients(
      *this, m, n_monte_carlo_grad, rng, logger, function,
      [&](const Eigen::VectorXd& eta, const Eigen::VectorXd& model_grad) {
        mu_grad += model_grad;
        for (int c = 0; c < d; ++c)
          for (int r = c; r < d; ++r)
            L_grad.coeffRef(r, c) += model_grad.coeff(r) * eta.coeff(c);
      });
  mu_grad /= static_cast<double>(n_monte_carlo_grad);
  L_grad /= static_cast<double>(n_monte_carlo_grad);
  for (int i = 0; i < d; ++i) L_grad.coeffRef(i, i) += 1.0 / L_chol_.coeff(i, i);
  elbo_grad.set_mu(mu_grad);
  elbo_grad.set_L_chol(L_grad);
}

}  // namespace variational
}  // namespace velk

#endif
