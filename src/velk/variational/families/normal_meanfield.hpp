#ifndef VELK_VARIATIONAL_FAMILIES_NORMAL_MEANFIELD_HPP
#define VELK_VARIATIONAL_FAMILIES_NORMAL_MEANFIELD_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/variational/base_family.hpp>

#include <Eigen/Core>

#include <cstddef>

namespace velk {
namespace variational {

class normal_meanfield;
namespace internal {
void adaptive_step(normal_meanfield& variational,
                   const normal_meanfield& elbo_grad,
                   normal_meanfield& squared_grad_avg, double eta, int t);
}  // namespace internal

// The mean-field Gaussian family: independent coordinates, coordinate i with
// mean mu_[i] and standard deviation exp(omega_[i]). The same type also
// holds an ELBO gradient (d/dmu, d/domega) and the running averages of the
// adaptive step, hence the element-wise arithmetic.
//
// Invariant: mu_ and omega_ have dimension_ entries. The validating
// constructor and the setters reject NaN entries; the other constructors and
// the arithmetic do not look at the values. Owns its vectors; copies are
// deep.
class normal_meanfield final : public base_family {
 public:
  // The standard normal of that dimension (all means and log standard
  // deviations 0).
  explicit normal_meanfield(std::size_t dimension);
  // Centred at cont_params with unit standard deviations.
  explicit normal_meanfield(const Eigen::VectorXd& cont_params);
  // Validating: equal lengths, no NaN.
  normal_meanfield(const Eigen::VectorXd& mu, const Eigen::VectorXd& omega);
  normal_meanfield(const normal_meanfield&) = default;

  int dimension() const override { return dimension_; }
  const Eigen::VectorXd& mean() const override { return mu_; }
  const Eigen::VectorXd& omega() const { return omega_; }

  void set_mu(const Eigen::VectorXd& mu);
  void set_omega(const Eigen::VectorXd& omega);
  void set_to_zero();

  // Each checks that the dimensions agree; the dimension never changes.
  normal_meanfield& operator=(const normal_meanfield& rhs);
  normal_meanfield& operator+=(const normal_meanfield& rhs);
  normal_meanfield& operator/=(const normal_meanfield& rhs);
  normal_meanfield& operator+=(double scalar);
  normal_meanfield& operator*=(double scalar);

  // Entry-wise, through the validating constructor: sqrt of a negative
  // entry is NaN and is rejected.
  normal_meanfield square() const;
  normal_meanfield sqrt() const;

  double entropy() const override;
  Eigen::VectorXd transform(const Eigen::VectorXd& eta) const override;

  // Reparameterisation-trick estimate of the ELBO gradient from
  // n_monte_carlo_grad accepted draws, written into elbo_grad. A draw whose
  // evaluation throws or whose gradient is not finite is dropped; the
  // estimate fails with std::domain_error once 10 * n_monte_carlo_grad draws
  // were dropped. cont_params gives only the model's parameter count.
  // Instantiated for model::model_base and boost::random::mixmax.
  template <class M, class BaseRNG>
  void calc_grad(normal_meanfield& elbo_grad, M& m,
                 Eigen::VectorXd& cont_params, int n_monte_carlo_grad,
                 BaseRNG& rng, callbacks::logger& logger) const;

 private:
  // The ascent's step updates the parameters in place.
  friend void internal::adaptive_step(normal_meanfield& variational,
                                      const normal_meanfield& elbo_grad,
                                      normal_meanfield& squared_grad_avg,
                                      double eta, int t);

  Eigen::VectorXd mu_;
  Eigen::VectorXd omega_;
  int dimension_;
};

}  // namespace variational
}  // namespace velk

#endif
