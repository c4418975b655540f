#ifndef VELK_VARIATIONAL_FAMILIES_NORMAL_FULLRANK_HPP
#define VELK_VARIATIONAL_FAMILIES_NORMAL_FULLRANK_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/variational/base_family.hpp>

#include <Eigen/Core>

#include <cstddef>

namespace velk {
namespace variational {

class normal_fullrank;
namespace internal {
void adaptive_step(normal_fullrank& variational,
                   const normal_fullrank& elbo_grad,
                   normal_fullrank& squared_grad_avg, double eta, int t);
}  // namespace internal

// The full-rank Gaussian family: mean mu_ and covariance L_chol_ L_chol_^T
// with L_chol_ lower triangular. As with the mean-field family the same
// type holds an ELBO gradient (d/dmu, d/dL) and the running averages of the
// adaptive step.
//
// Invariant: mu_ has dimension_ entries and L_chol_ is dimension_ x
// dimension_. The validating constructor and the setters enforce
// lower-triangularity and reject NaN entries; the other constructors and
// the arithmetic do not look at the values (adding a scalar fills the upper
// triangle too, which the adaptive step only ever divides by). Owns its
// members; copies are deep.
class normal_fullrank final : public base_family {
 public:
  // Zero mean and the zero factor (not the identity).
  explicit normal_fullrank(std::size_t dimension);
  // Centred at cont_params with the identity factor.
  explicit normal_fullrank(const Eigen::VectorXd& cont_params);
  // Validating: no NaN, a square lower-triangular factor of the mean's
  // order.
  normal_fullrank(const Eigen::VectorXd& mu, const Eigen::MatrixXd& L_chol);
  normal_fullrank(const normal_fullrank&) = default;

  int dimension() const override { return dimension_; }
  const Eigen::VectorXd& mean() const override { return mu_; }
  const Eigen::MatrixXd& L_chol() const { return L_chol_; }

  void set_mu(const Eigen::VectorXd& mu);
  void set_L_chol(const Eigen::MatrixXd& L_chol);
  void set_to_zero();

  // Each checks that the dimensions agree and works on every entry of the
  // factor, above the diagonal too.
  normal_fullrank& operator=(const normal_fullrank& rhs);
  normal_fullrank& operator+=(const normal_fullrank& rhs);
  normal_fullrank& operator/=(const normal_fullrank& rhs);
  normal_fullrank& operator+=(double scalar);
  normal_fullrank& operator*=(double scalar);

  // Entry-wise, through the validating constructor.
  normal_fullrank square() const;
  normal_fullrank sqrt() const;

  double entropy() const override;
  Eigen::VectorXd transform(const Eigen::VectorXd& eta) const override;

  // As normal_meanfield::calc_grad, with the factor's gradient in the lower
  // triangle of elbo_grad's factor.
  template <class M, class BaseRNG>
  void calc_grad(normal_fullrank& elbo_grad, M& m, Eigen::VectorXd& cont_params,
                 int n_monte_carlo_grad, BaseRNG& rng,
                 callbacks::logger& logger) const;

 private:
  // The ascent's step updates the parameters in place.
  friend void internal::adaptive_step(normal_fullrank& variational,
                                      const normal_fullrank& elbo_grad,
                                      normal_fullrank& squared_grad_avg,
                                      double eta, int t);

  Eigen::VectorXd mu_;
  Eigen::MatrixXd L_chol_;
  int dimension_;
};

}  // namespace variational
}  // namespace velk

#endif
