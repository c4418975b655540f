#ifndef VELK_TESTS_SERVICES_ADVI_SCALE_MODEL_HPP
#define VELK_TESTS_SERVICES_ADVI_SCALE_MODEL_HPP

// A location mu and a positive scale tau with the priors
//   mu ~ normal(1, 2),  tau ~ lognormal(0, 0.5),
// unconstrained as (mu, u = log tau). With the Jacobian (+u) the density on
// the unconstrained scale is exactly N(1, 2^2) x N(0, 0.5^2), which both
// Gaussian families can fit without error.
//
// Output: mu, tau; the transformed parameter tau_sq = tau^2; the generated
// quantity y = mu + tau * z with z a standard normal drawn from the engine,
// so that the output depends on the order in which the engine is used.
//
// Hooks for the failure paths: write_array_hook receives first the 1-based
// number of each write_array call that includes the generated quantities
// (an output row; random initial values are made without them), and may
// throw or change the other hooks; with reject_double set, every
// evaluation on doubles throws std::domain_error; print_double and
// print_write_array are written to the message stream by every evaluation
// on doubles and every output row's write_array.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <boost/random/normal_distribution.hpp>

#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velk_test {

class scale_model final : public velk::model::model_base_crtp<scale_model> {
 public:
  std::function<void(int)> write_array_hook = [](int) {};
  bool reject_double = false;
  std::string print_double;
  std::string print_write_array;
  mutable int write_array_calls = 0;

  scale_model() { num_unconstrained = 2; }

  // log normal(mu | 1, 2) + log lognormal(tau | 0, 0.5) + log tau, from the
  // constrained values.
  static double log_density(double mu, double tau) {
    const double half_log_2pi = 0.5 * std::log(2 * M_PI);
    const double z_mu = (mu - 1) / 2;
    const double z_u = std::log(tau) / 0.5;
    return -0.5 * z_mu * z_mu - std::log(2.0) - half_log_2pi  // normal
           - 0.5 * z_u * z_u - std::log(0.5) - half_log_2pi -
           std::log(tau)     // lognormal
           + std::log(tau);  // Jacobian of tau = exp(u)
  }

  std::size_t num_constrained_params() const { return 2; }
  std::size_t num_transformed_params() const { return 1; }
  std::size_t num_generated_quantities() const { return 1; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& /*ints*/,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    if (std::is_same<T, double>::value) {
      if (msgs != nullptr) *msgs << print_double;
      if (reject_double) throw std::domain_error("scale_model: rejected");
    }
    const T& mu = x[0];
    const T& u = x[1];
    const T z_mu = (mu - 1.0) / 2.0;
    const T z_u = u / 0.5;
    T lp = -0.5 * (z_mu * z_mu) - 0.5 * (z_u * z_u) - u;
    if (jacobian) lp = lp + u;
    if (!propto)
      lp = lp + (-std::log(2.0) - std::log(0.5) - std::log(2 * M_PI));
    return lp;
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG& rng, VecR& x, VecI&, VecOut& out,
                        bool include_transformed, bool include_generated,
                        std::ostream* msgs) const {
    if (include_generated) {
      write_array_hook(++write_array_calls);
      if (msgs != nullptr) *msgs << print_write_array;
    }
    const double mu = x[0];
    const double tau = std::exp(x[1]);
    out[0] = mu;
    out[1] = tau;
    std::size_t k = 2;
    if (include_transformed) out[k++] = tau * tau;
    if (include_generated) {
      boost::random::normal_distribution<double> z(0.0, 1.0);
      out[k] = mu + tau * z(rng);
    }
  }

  std::string model_name() const override { return "scale_model"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool include_tp = true,
                       bool include_gq = true) const override {
    names = {"mu", "tau"};
    if (include_tp) names.push_back("tau_sq");
    if (include_gq) names.push_back("y");
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims,
                bool include_tp = true, bool include_gq = true) const override {
    dims = {{}, {}};
    if (include_tp) dims.push_back({});
    if (include_gq) dims.push_back({});
  }
  void constrained_param_names(std::vector<std::string>& names,
                               bool include_tp = true,
                               bool include_gq = true) const override {
    names.push_back("mu");
    names.push_back("tau");
    if (include_tp) names.push_back("tau_sq");
    if (include_gq) names.push_back("y");
  }
  void unconstrained_param_names(std::vector<std::string>& names, bool,
                                 bool) const override {
    names.push_back("mu");
    names.push_back("tau");
  }
  void transform_inits(const velk::io::var_context& context, Eigen::VectorXd& p,
                       std::ostream*) const override {
    const std::vector<double> v = read(context);
    p = Eigen::Map<const Eigen::VectorXd>(v.data(), 2);
  }
  void transform_inits(const velk::io::var_context& context, std::vector<int>&,
                       std::vector<double>& p, std::ostream*) const override {
    p = read(context);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream*) const override {
    p.resize(2);
    p << c[0], std::log(c[1]);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream*) const override {
    p = {c[0], std::log(c[1])};
  }

 private:
  static std::vector<double> read(const velk::io::var_context& context) {
    context.validate_dims("parameter initialization", "mu", "double", {});
    context.validate_dims("parameter initialization", "tau", "double", {});
    const double tau = context.vals_r("tau")[0];
    if (!(tau > 0))
      throw std::domain_error("scale_model: tau is " + std::to_string(tau) +
                              ", but must be positive");
    return {context.vals_r("mu")[0], std::log(tau)};
  }
};

}  // namespace velk_test

#endif
