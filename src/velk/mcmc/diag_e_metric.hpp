#ifndef VELK_MCMC_DIAG_E_METRIC_HPP
#define VELK_MCMC_DIAG_E_METRIC_HPP

#include <velk/mcmc/base_hamiltonian.hpp>
#include <velk/mcmc/diag_e_point.hpp>

#include <boost/random/normal_distribution.hpp>

#include <cmath>

namespace velk {
namespace mcmc {

// The Euclidean metric with diagonal inverse m = inv_metric:
// T = sum p_i m_i p_i / 2, velocity m o p, p_i ~ N(0, 1 / m_i).
template <class Model, class BaseRNG>
class diag_e_metric : public base_hamiltonian<Model, diag_e_point, BaseRNG> {
 public:
  static constexpr const char* metric_name = "diag_e";

  explicit diag_e_metric(const Model& model)
      : base_hamiltonian<Model, diag_e_point, BaseRNG>(model) {}

  double T(const diag_e_point& z) override {
    return 0.5 * z.p.dot(z.inv_metric.cwiseProduct(z.p));
  }

  double tau(const diag_e_point& z) override { return this->T(z); }

  double phi(const diag_e_point& z) override { return z.V; }

  double dG_dt(const diag_e_point& z, callbacks::logger& /*logger*/) override {
    return 2 * this->T(z) - z.q.dot(z.g);
  }

  Eigen::VectorXd dtau_dq(const diag_e_point& /*z*/,
                          callbacks::logger& /*logger*/) override {
    return Eigen::VectorXd::Zero(this->model.num_params_r());
  }

  Eigen::VectorXd dtau_dp(const diag_e_point& z) override {
    return dtau_dp_expr(z);
  }

  Eigen::VectorXd dphi_dq(const diag_e_point& z,
                          callbacks::logger& /*logger*/) override {
    return dphi_dq_expr(z);
  }

  void sample_p(diag_e_point& z, BaseRNG& rng) override {
    boost::random::normal_distribution<double> unit_normal(0.0, 1.0);
    for (Eigen::Index i = 0; i < z.p.size(); ++i)
      z.p(i) = unit_normal(rng) / std::sqrt(z.inv_metric(i));
  }

  // dtau_dp and dphi_dq as expressions, for the integrator and the tree
  // builder to evaluate into storage they own without a temporary.
  auto dtau_dp_expr(const diag_e_point& z) const {
    return z.inv_metric.cwiseProduct(z.p);
  }
  const Eigen::VectorXd& dphi_dq_expr(const diag_e_point& z) const {
    return z.g;
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
