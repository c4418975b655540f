#ifndef VELK_TESTS_SUPPORT_GAUSSIAN_MODEL_HPP
#define VELK_TESTS_SUPPORT_GAUSSIAN_MODEL_HPP

// A multivariate normal target N(mean, covariance) over one unconstrained
// vector parameter x, for the tests of samplers, optimizers and variational
// methods, whose answers are known for it.
//
// The flavours behave as a compiled model's do: the quadratic form is the
// density's only term with a differentiable operand, so the double forms
// with propto carry no term at all and return 0; without propto the full
// normalising constant and `offset` are added (offset moves the log
// normalising constant of exp(lp) away from 0). There are no constraints,
// so the Jacobian adds nothing.
//
// With a finite reject_above, an evaluation at x[1] > reject_above throws
// std::domain_error, as a model's failing argument check does.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velk_test {

class gaussian_model final
    : public velk::model::model_base_crtp<gaussian_model> {
 public:
  gaussian_model(const Eigen::VectorXd& mean, const Eigen::MatrixXd& covariance,
                 double offset = 0,
                 double reject_above = std::numeric_limits<double>::infinity())
      : mean(mean),
        covariance(covariance),
        precision(covariance.llt().solve(
            Eigen::MatrixXd::Identity(mean.size(), mean.size()))),
        offset(offset),
        reject_above(reject_above) {
    num_unconstrained = static_cast<std::size_t>(mean.size());
    const Eigen::MatrixXd L = covariance.llt().matrixL();
    log_normaliser = -0.5 * mean.size() * std::log(2 * M_PI)
                     - L.diagonal().array().log().sum();
  }

  // A diagonal covariance from standard deviations.
  static gaussian_model independent(const Eigen::VectorXd& mean,
                                    const Eigen::VectorXd& sd,
                                    double offset = 0) {
    return gaussian_model(mean, sd.array().square().matrix().asDiagonal(),
                          offset);
  }

  // log of the integral of exp(lp) without propto.
  double log_normalising_constant() const { return offset; }

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  mutable long evaluations = 0;

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& /*ints*/,
                                          std::ostream* /*msgs*/) const {
    using T = typename VecR::value_type;
    ++evaluations;
    const Eigen::Index n = mean.size();
    if (static_cast<Eigen::Index>(x.size()) != n)
      throw std::invalid_argument("gaussian_model: wrong number of values");
    if (value_of(x[0]) > reject_above) {
      std::stringstream msg;
      msg << "gaussian_model: x[1] is " << value_of(x[0])
          << ", but must be less than or equal to " << reject_above;
      throw std::domain_error(msg.str());
    }
    if (propto && std::is_same<T, double>::value) return T(0.0);
    std::vector<T> r;
    r.reserve(n);
    for (Eigen::Index i = 0; i < n; ++i) r.push_back(x[i] - mean[i]);
    T quad(0.0);
    for (Eigen::Index i = 0; i < n; ++i) {
      quad = quad + precision(i, i) * (r[i] * r[i]);
      for (Eigen::Index j = i + 1; j < n; ++j)
        if (precision(i, j) != 0)
          quad = quad + (2 * precision(i, j)) * (r[i] * r[j]);
    }
    T lp = -0.5 * quad;
    if (!propto) lp = lp + (log_normaliser + offset);
    return lp;
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      out[k] = x[k];
  }

  std::string model_name() const override { return "gaussian_model"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool = true,
                       bool = true) const override {
    names = {"x"};
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims, bool = true,
                bool = true) const override {
    dims = {{num_unconstrained}};
  }
  void constrained_param_names(std::vector<std::string>& names, bool = true,
                               bool = true) const override {
    for (std::size_t k = 1; k <= num_unconstrained; ++k)
      names.push_back("x." + std::to_string(k));
  }
  void unconstrained_param_names(std::vector<std::string>& names,
                                 bool include_transformed = true,
                                 bool include_generated = true) const override {
    constrained_param_names(names, include_transformed, include_generated);
  }
  // Reads x from the context; a missing or misshapen x is an error, as in a
  // compiled model.
  void transform_inits(const velk::io::var_context& context,
                       Eigen::VectorXd& p, std::ostream*) const override {
    std::vector<double> values = read_x(context);
    p = Eigen::Map<Eigen::VectorXd>(values.data(), values.size());
  }
  void transform_inits(const velk::io::var_context& context, std::vector<int>&,
                       std::vector<double>& p, std::ostream*) const override {
    p = read_x(context);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream*) const override {
    p = c.head(num_unconstrained);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream*) const override {
    p.assign(c.begin(), c.begin() + num_unconstrained);
  }

  Eigen::VectorXd mean;
  Eigen::MatrixXd covariance;
  Eigen::MatrixXd precision;

 private:
  static double value_of(double x) { return x; }
  static double value_of(const velk::math::var& x) { return x.val(); }

  std::vector<double> read_x(const velk::io::var_context& context) const {
    context.validate_dims("parameter initialization", "x", "vector_d",
                          {num_unconstrained});
    return context.vals_r("x");
  }

  double offset;
  double reject_above;
  double log_normaliser;
};

}  // namespace velk_test

#endif
