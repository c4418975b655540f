#ifndef VELK_TESTS_MCMC_ANALYTIC_MODEL_HPP
#define VELK_TESTS_MCMC_ANALYTIC_MODEL_HPP

// Models whose log density and gradient are written out by hand, for the
// sampler tests: the density function computes both on doubles, and the
// tape sees one node whose reverse rule passes the hand-written gradient
// back. A density may throw, as a compiled model's argument checks do.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velk_test {

// lp(x), with the gradient written into *grad when grad is not null.
using density_fn =
    std::function<double(const Eigen::VectorXd& x, Eigen::VectorXd* grad)>;

class analytic_model final
    : public velk::model::model_base_crtp<analytic_model> {
 public:
  analytic_model(std::size_t n, density_fn f, std::string print_text = "")
      : f(std::move(f)), print_text(std::move(print_text)) {
    num_unconstrained = n;
  }

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  mutable long evaluations = 0;

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& /*ints*/,
                                          std::ostream* msgs) const {
    ++evaluations;
    if (msgs != nullptr && !print_text.empty()) *msgs << print_text;
    const std::size_t n = static_cast<std::size_t>(x.size());
    Eigen::VectorXd values(n);
    for (std::size_t i = 0; i < n; ++i) values(i) = value(x[i]);
    return evaluate(x, values);
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      out[k] = x[k];
  }

  std::string model_name() const override { return "analytic_model"; }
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
  void unconstrained_param_names(std::vector<std::string>& names, bool = true,
                                 bool = true) const override {
    constrained_param_names(names);
  }
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd& p,
                       std::ostream*) const override {
    p = Eigen::VectorXd::Zero(num_unconstrained);
  }
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>& p, std::ostream*) const override {
    p.assign(num_unconstrained, 0.0);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream*) const override {
    p = c;
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream*) const override {
    p = c;
  }

 private:
  static double value(double x) { return x; }
  static double value(const velk::math::var& x) { return x.val(); }

  template <typename VecR>
  typename VecR::value_type evaluate(VecR& x,
                                     const Eigen::VectorXd& values) const {
    using T = typename VecR::value_type;
    if constexpr (std::is_same<T, double>::value) {
      return f(values, nullptr);
    } else {
      const std::size_t n = values.size();
      Eigen::VectorXd grad(n);
      const double lp = f(values, &grad);
      auto& arena = velk::math::tape().arena;
      velk::math::vari** operands =
          arena.template alloc_array<velk::math::vari*>(n);
      double* partials = arena.template alloc_array<double>(n);
      for (std::size_t i = 0; i < n; ++i) {
        operands[i] = x[i].vi();
        partials[i] = grad(i);
      }
      return velk::math::internal::make_callback_var(
          lp, [operands, partials, n](velk::math::vari& r) {
            for (std::size_t i = 0; i < n; ++i)
              operands[i]->adjoint += partials[i] * r.adjoint;
          });
    }
  }

  density_fn f;
  std::string print_text;
};

// N(mean, covariance): lp = -(x - mean)' P (x - mean) / 2.
inline density_fn gaussian_density(const Eigen::VectorXd& mean,
                                   const Eigen::MatrixXd& covariance) {
  const Eigen::MatrixXd precision = covariance.llt().solve(
      Eigen::MatrixXd::Identity(mean.size(), mean.size()));
  return [mean, precision](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    const Eigen::VectorXd r = x - mean;
    const Eigen::VectorXd Pr = precision * r;
    if (grad) *grad = -Pr;
    return -0.5 * r.dot(Pr);
  };
}

inline density_fn standard_normal_density() {
  return [](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    if (grad) *grad = -x;
    return -0.5 * x.squaredNorm();
  };
}

// Neal's funnel: v = x[0] ~ N(0, 3^2) and x[i] ~ N(0, exp(v)) for i > 0.
// Its neck, at negative v, is far narrower than its mouth, so that a fixed
// step size fitting the mouth diverges in the neck.
inline density_fn funnel_density() {
  return [](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    const double v = x(0);
    const Eigen::Index k = x.size() - 1;
    const double s = x.tail(k).squaredNorm();
    const double inv_scale = std::exp(-v);
    if (grad) {
      grad->resize(x.size());
      (*grad)(0) = -v / 9 + 0.5 * s * inv_scale - 0.5 * k;
      grad->tail(k) = -x.tail(k) * inv_scale;
    }
    return -v * v / 18 - 0.5 * s * inv_scale - 0.5 * k * v;
  };
}

inline density_fn constant_density() {
  return [](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    if (grad) *grad = Eigen::VectorXd::Zero(x.size());
    return 0.0;
  };
}

// Finite only at x = 0; everywhere else an argument check fails.
inline density_fn spike_density() {
  return [](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    if (!x.isZero(0)) throw std::domain_error("spike: x is not 0");
    if (grad) *grad = Eigen::VectorXd::Zero(x.size());
    return 0.0;
  };
}

// Fails on every evaluation with an exception of type E and message
// `message`.
template <typename E>
density_fn failing_density(std::string message) {
  return [message](const Eigen::VectorXd&, Eigen::VectorXd*) -> double {
    throw E(message);
  };
}

// A standard normal on which x[0] > bound fails an argument check.
inline density_fn cliff_density(double bound) {
  return [bound](const Eigen::VectorXd& x, Eigen::VectorXd* grad) {
    if (x(0) > bound) throw std::domain_error("cliff: x[1] is too large");
    if (grad) *grad = -x;
    return -0.5 * x.squaredNorm();
  };
}

}  // namespace velk_test

#endif
