/*
 * A test density whose curvature the caller picks: the log density is quadratic, so its gradient
 * is linear and its Hessian is the same at every point. The parameters are unconstrained, so
 * unconstraining just copies values. The order x, tp, gq is shared by write_array_impl, the name
 * and dimension methods and unconstrain_array, and must change in all of them together. Public
 * fields set the texts and the failing call before a run, and write_calls keeps counting over the
 * object's life.
 */
#ifndef VELK_TESTS_SERVICES_LAPLACE_QUADRATIC_MODEL_HPP
#define VELK_TESTS_SERVICES_LAPLACE_QUADRATIC_MODEL_HPP

// A model whose log density is the quadratic -(x - mu)' P (x - mu) / 2 with
// any symmetric P (so its Hessian -P may be indefinite or singular), plus
// jacobian_slope * x[1] as its "log-Jacobian". Outputs x, the transformed
// parameter tp = sum(x) and the generated quantity gq, a uniform(0, 1) draw
// from the engine. It can print a text in every log-density evaluation and
// in every write_array, and throw std::domain_error from the
// throw_on_write-th write_array call.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <boost/random/uniform_01.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk_test {

class quadratic_model final
    : public velk::model::model_base_crtp<quadratic_model> {
 public:
  quadratic_model(const Eigen::VectorXd& mu, const Eigen::MatrixXd& p)
      : mu(mu), p(p) {
    // Assigned in the body because the member is inherited, and an initializer list cannot name
    // it. It is set once, so mu must keep its length afterwards.
    num_unconstrained = static_cast<std::size_t>(mu.size());
  }

  Eigen::VectorXd mu;
  Eigen::MatrixXd p;
  double jacobian_slope = 0;
  std::string log_prob_text;
  std::string write_array_text;
  // Counted from 1, so the default 0 matches no call. The test is for equality, so calls after the
  // failing one succeed again.
  int throw_on_write = 0;
  mutable int write_calls = 0;

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 1; }
  std::size_t num_generated_quantities() const { return 1; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI&,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    if (msgs && !log_prob_text.empty()) *msgs << log_prob_text;
    const Eigen::Index n = mu.size();
    T lp(0.0);
    // The full matrix is summed, so an off-diagonal pair counts twice: P = [[2, 1], [1, 2]] with x
    // - mu = (1, 1) gives -(1 + 0.5 + 0.5 + 1) = -3. Skipping zero entries keeps them out of the
    // autodiff graph.
    for (Eigen::Index i = 0; i < n; ++i)
      for (Eigen::Index j = 0; j < n; ++j)
        if (p(i, j) != 0) lp = lp - 0.5 * p(i, j) * ((x[i] - mu[i]) * (x[j] - mu[j]));
    // Linear in x[0], so it shifts the first gradient entry by a constant and leaves the Hessian
    // alone.
    if (jacobian && n > 0) lp = lp + jacobian_slope * x[0];
    return lp;
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG& rng, VecR& x, VecI&, VecOut& out, bool tp,
                        bool gq, std::ostream* msgs) const {
    // Counting and printing come before the throw, so a rejected call is still counted and leaves
    // out untouched.
    ++write_calls;
    if (msgs && !write_array_text.empty()) *msgs << write_array_text;
    if (write_calls == throw_on_write)
      throw std::domain_error("quadratic_model: write_array rejected call "
                              + std::to_string(write_calls));
    const Eigen::Index n = mu.size();
    double sum = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
      out[i] = x[i];
      sum += x[i];
    }
    if (tp) out[n] = sum;
    // gq closes the gap when tp is left out: for n = 2 it lands at index 3 with tp and at 2
    // without. The engine advances only when gq is requested.
    if (gq) out[n + (tp ? 1 : 0)] = boost::random::uniform_01<double>()(rng);
  }

  std::string model_name() const override { return "quadratic_model"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool = true,
                       bool = true) const override {
    names = {"x", "tp", "gq"};
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims, bool = true,
                bool = true) const override {
    dims = {{num_unconstrained}, {}, {}};
  }
  void constrained_param_names(std::vector<std::string>& names, bool tp = true,
                               bool gq = true) const override {
    for (std::size_t k = 1; k <= num_unconstrained; ++k)
      names.push_back("x." + std::to_string(k));
    if (tp) names.push_back("tp");
    if (gq) names.push_back("gq");
  }
  void unconstrained_param_names(std::vector<std::string>& names, bool = true,
                                 bool = true) const override {
    for (std::size_t k = 1; k <= num_unconstrained; ++k)
      names.push_back("x." + std::to_string(k));
  }
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd&,
                       std::ostream*) const override {}
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>&, std::ostream*) const override {}
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& x,
                         std::ostream*) const override {
    // Taking the head lets a full written row be passed in, since tp and gq follow x.
    x = c.head(num_unconstrained);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& x,
                         std::ostream*) const override {
    x.assign(c.begin(), c.begin() + num_unconstrained);
  }
};

}  // namespace velk_test

#endif
