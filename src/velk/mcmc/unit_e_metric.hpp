#ifndef VELK_MCMC_UNIT_E_METRIC_HPP
#define VELK_MCMC_UNIT_E_METRIC_HPP

#include <velk/mcmc/base_hamiltonian.hpp>
#include <velk/mcmc/unit_e_point.hpp>

#include <boost/random/normal_distribution.hpp>

namespace velk {
namespace mcmc {

// The Euclidean metric M = I: T = p.p / 2, velocity p, p ~ N(0, I).
template <class Model, class BaseRNG>
class unit_e_metric : public base_hamiltonian<Model, unit_e_point, BaseRNG> {
 public:
  static constexpr const char* metric_name = "unit_e";

  explicit unit_e_metric(const Model& model)
      : base_hamiltonian<Model, unit_e_point, BaseRNG>(model) {}

  double T(const unit_e_point& z) override { return 0.5 * z.p.squaredNorm(); }

  double tau(const unit_e_point& z) override { return this->T(z); }

  double phi(const unit_e_point& z) override { return z.V; }

  double dG_dt(const unit_e_point& z, callbacks::logger& /*logger*/) override {
    return 2 * this->T(z) - z.q.dot(z.g);
  }

  Eigen::VectorXd dtau_dq(const unit_e_point& /*z*/,
                          callbacks::logger& /*logger*/) override {
    return Eigen::VectorXd::Zero(this->model.num_params_r());
  }

  Eigen::VectorXd dtau_dp(const unit_e_point& z) override {
    return dtau_dp_expr(z);
  }

  Eigen::VectorXd dphi_dq(const unit_e_point& z,
                          callbacks::logger& /*logger*/) override {
    return dphi_dq_expr(z);
  }

  void sample_p(unit_e_point& z, BaseRNG& rng) override {
    boost::random::normal_distribution<double> unit_normal(0.0, 1.0);
    for (Eigen::Index i = 0; i < z.p.size(); ++i) z.p(i) = unit_normal(rng);
  }

  // dtau_dp and dphi_dq without a copy, for the integrator and the tree
  // builder to evaluate into storage they own.
  const Eigen::VectorXd& dtau_dp_expr(const unit_e_point& z) const {
    return z.p;
  }
  const Eigen::VectorXd& dphi_dq_expr(const unit_e_point& z) const {
    return z.g;
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
