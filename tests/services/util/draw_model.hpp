#ifndef VELK_TESTS_SERVICES_UTIL_DRAW_MODEL_HPP
#define VELK_TESTS_SERVICES_UTIL_DRAW_MODEL_HPP

// A model with every kind of output column, for the draw writers and the
// chain runners:
//
//   parameters { real mu; real<lower=0> tau; }
//   transformed parameters { real sigma = 2 * tau; }
//   model { mu ~ normal(0, 1); log(tau) ~ normal(0, 1); }   // unconstrained
//   generated quantities { array[2] real y = normal_rng(mu, sigma); }
//
// The log density is that of a standard normal on the unconstrained scale
// (mu, log tau). write_array can be made to fail: with mu above
// gq_fail_above the generated quantities raise std::domain_error after
// mu, tau and sigma are written; with other_failure set it raises
// std::runtime_error. print_text is printed by write_array. short_by drops
// that many generated quantities from the output while the names keep
// them. unconstrain_array refuses tau <= 0 with std::domain_error after
// printing unconstrain_text.

#include <boost/random/normal_distribution.hpp>
#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

namespace velk_test {

class draw_model final : public velk::model::model_base_crtp<draw_model> {
 public:
  draw_model() { num_unconstrained = 2; }

  double gq_fail_above = std::numeric_limits<double>::infinity();
  bool other_failure = false;
  std::size_t short_by = 0;
  std::string print_text;
  std::string unconstrain_text;

  std::size_t num_constrained_params() const { return 2; }
  std::size_t num_transformed_params() const { return 1; }
  std::size_t num_generated_quantities() const { return 2 - short_by; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI&, std::ostream*) const {
    return -0.5 * (x[0] * x[0] + x[1] * x[1]);
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG& rng, VecR& x, VecI&, VecOut& out,
                        bool include_transformed, bool include_generated,
                        std::ostream* msgs) const {
    if (msgs != nullptr && !print_text.empty()) *msgs << print_text;
    if (other_failure) throw std::runtime_error("draw_model: disk on fire");
    const double mu = x[0], tau = std::exp(x[1]);
    out[0] = mu;
    out[1] = tau;
    std::size_t k = 2;
    if (include_transformed) out[k++] = 2 * tau;
    if (!include_generated) return;
    if (mu > gq_fail_above) {
      std::stringstream msg;
      msg << "draw_model: mu is " << mu
          << ", but must be less than or equal to " << gq_fail_above;
      throw std::domain_error(msg.str());
    }
    boost::random::normal_distribution<double> normal(mu, 2 * tau);
    for (std::size_t i = 0; i < num_generated_quantities(); ++i)
      out[k++] = normal(rng);
  }

  std::string model_name() const override { return "draw_model"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool tp = true,
                       bool gq = true) const override {
    names = {"mu", "tau"};
    if (tp) names.push_back("sigma");
    if (gq) names.push_back("y");
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims, bool tp = true,
                bool gq = true) const override {
    dims = {{}, {}};
    if (tp) dims.push_back({});
    if (gq) dims.push_back({2});
  }
  void constrained_param_names(std::vector<std::string>& names, bool tp = true,
                               bool gq = true) const override {
    names.insert(names.end(), {"mu", "tau"});
    if (tp) names.push_back("sigma");
    if (gq) names.insert(names.end(), {"y.1", "y.2"});
  }
  void unconstrained_param_names(std::vector<std::string>& names, bool = true,
                                 bool = true) const override {
    names.insert(names.end(), {"mu", "tau"});
  }
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd& p,
                       std::ostream*) const override {
    p = Eigen::VectorXd::Zero(2);
  }
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>& p, std::ostream*) const override {
    p.assign(2, 0.0);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream* msgs) const override {
    check_tau(c[1], msgs);
    p = Eigen::VectorXd(2);
    p << c[0], std::log(c[1]);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream* msgs) const override {
    check_tau(c[1], msgs);
    p = {c[0], std::log(c[1])};
  }

 private:
  // tau is declared with lower=0; unconstrain_text is printed first.
  void check_tau(double tau, std::ostream* msgs) const {
    if (msgs != nullptr && !unconstrain_text.empty()) *msgs << unconstrain_text;
    if (!(tau > 0)) {
      std::stringstream msg;
      msg << "lb_free: Lower bounded variable is " << tau
          << ", but must be greater than or equal to 0";
      throw std::domain_error(msg.str());
    }
  }
};

}  // namespace velk_test

#endif
