#ifndef VELK_MCMC_DENSE_E_METRIC_HPP
#define VELK_MCMC_DENSE_E_METRIC_HPP

#include <velk/mcmc/base_hamiltonian.hpp>
#include <velk/mcmc/dense_e_point.hpp>

#include <boost/random/normal_distribution.hpp>

#include <Eigen/Cholesky>

namespace velk {
namespace mcmc {

// The Euclidean metric with full inverse A = inv_metric: T = p' A p / 2,
// velocity A p, p ~ N(0, A^-1).
//
// Momenta need the Cholesky factor of A. It is kept with a copy of the
// matrix it was computed from and recomputed whenever A differs from that
// copy, so replacing or rewriting the point's inverse metric in place (as
// the adaptation does) is always seen; the factor of a given matrix is
// always the same, so the momenta are exactly those of a factor computed
// afresh on every call.
template <class Model, class BaseRNG>
class dense_e_metric : public base_hamiltonian<Model, dense_e_point, BaseRNG> {
 public:
  static constexpr const char* metric_name = "dense_e";

  explicit dense_e_metric(const Model& model)
      : base_hamiltonian<Model, dense_e_point, BaseRNG>(model) {}

  // The row vector p' A / 2, then times p: the energy in the order that
  // defines it, so that H agrees with it to the last bit.
  double T(const dense_e_point& z) override {
    half_p_A.noalias() = 0.5 * z.p.transpose() * z.inv_metric;
    return half_p_A.dot(z.p);
  }

  double tau(const dense_e_point& z) override { return this->T(z); }

  double phi(const dense_e_point& z) override { return z.V; }

  double dG_dt(const dense_e_point& z, callbacks::logger& /*logger*/) override {
    return 2 * this->T(z) - z.q.dot(z.g);
  }

  Eigen::VectorXd dtau_dq(const dense_e_point& /*z*/,
                          callbacks::logger& /*logger*/) override {
    return Eigen::VectorXd::Zero(this->model.num_params_r());
  }

  Eigen::VectorXd dtau_dp(const dense_e_point& z) override {
    return dtau_dp_expr(z);
  }

  Eigen::VectorXd dphi_dq(const dense_e_point& z,
                          callbacks::logger& /*logger*/) override {
    return dphi_dq_expr(z);
  }

  // u ~ N(0, I) drawn in full first, then p = L^-T u with A = L L', whose
  // covariance is L^-T L^-1 = A^-1.
  void sample_p(dense_e_point& z, BaseRNG& rng) override {
    boost::random::normal_distribution<double> unit_normal(0.0, 1.0);
    for (Eigen::Index i = 0; i < z.p.size(); ++i) z.p(i) = unit_normal(rng);
    if (z.p.size() == 0) return;
    if (factored.rows() != z.inv_metric.rows() ||
        factored.cols() != z.inv_metric.cols() || factored != z.inv_metric) {
      factored = z.inv_metric;
      factor.compute(factored);
    }
    factor.matrixU().solveInPlace(z.p);
  }

  // dtau_dp and dphi_dq without a temporary, for the integrator and the
  // tree builder. The velocity A p is formed in full before anyone scales
  // it: folding the step size into the product would change its last bits.
  const Eigen::VectorXd& dtau_dp_expr(const dense_e_point& z) const {
    velocity.noalias() = z.inv_metric * z.p;
    return velocity;
  }
  const Eigen::VectorXd& dphi_dq_expr(const dense_e_point& z) const {
    return z.g;
  }

 private:
  Eigen::MatrixXd factored;
  Eigen::LLT<Eigen::MatrixXd> factor;
  // Scratch, sized on first use.
  Eigen::RowVectorXd half_p_A;
  mutable Eigen::VectorXd velocity;
};

}  // namespace mcmc
}  // namespace velk

#endif
