/*
 * Supplies a model whose log density is picked at construction from four fixed formulas, so tests
 * know the value, gradient, printed text or failure beforehand. One templated density body serves
 * plain doubles and autodiff scalars, and overloads on the scalar type select the matching helper.
 * Constrained and unconstrained values coincide, so the transforms copy and the Jacobian flag has
 * no effect. The parameter count set in the constructor drives the names, dimensions and initial
 * values.
 */
#ifndef VELK_TESTS_MODEL_FUNCTION_MODEL_HPP
#define VELK_TESTS_MODEL_FUNCTION_MODEL_HPP

// Models whose log density is a simple function of the unconstrained values,
// with gradients that finite differences of a power-of-two step reproduce
// exactly.

#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk_test {

enum class density {
  quadratic,    // -0.5 * sum x^2
  biased,       // sum x, with a reverse rule that passes 1 + bias
  square_root,  // sqrt(x[0]): NaN below 0
  throws,       // std::domain_error "boom"
};

class function_model final
    : public velk::model::model_base_crtp<function_model> {
 public:
  function_model(std::size_t n, density f, std::string print_text = "",
                 double bias = 0)
      : f(f), print_text(std::move(print_text)), bias(bias) {
    // The count is inherited from the base class, so it has to be assigned in the body; a member
    // initialiser can name only this class's own members.
    num_unconstrained = n;
  }

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  // Evaluations so far, of either scalar type.
  mutable int evaluations = 0;

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& /*ints*/,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    // Counted before anything can throw, so a failed evaluation is included.
    ++evaluations;
    // Printing comes before the switch, so the text is already in the stream when the density
    // throws.
    if (msgs != nullptr && !print_text.empty()) *msgs << print_text;
    // With no parameters the two summing densities return this starting 0.
    T lp(0.0);
    switch (f) {
      case density::quadratic:
        // For x = (1, 2) the value is -0.5 - 2 = -2.5 and the gradient is -x = (-1, -2).
        for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
          lp = lp - 0.5 * (x[k] * x[k]);
        break;
      case density::biased:
        for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
          lp = lp + biased_identity(x[k]);
        break;
      case density::square_root:
        // The size is not looked at, so this density needs at least one parameter.
        lp = sqrt_of(x[0]);
        break;
      case density::throws:
        throw std::domain_error("boom");
    }
    return lp;
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    // Elements are assigned, not appended, so out must already hold at least x.size() of them.
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      out[k] = x[k];
  }

  std::string model_name() const override { return "function_model"; }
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
    names.clear();
    // Names count from 1: two parameters give x.1 and x.2.
    for (std::size_t k = 1; k <= num_unconstrained; ++k)
      names.push_back("x." + std::to_string(k));
  }
  void unconstrained_param_names(std::vector<std::string>& names,
                                 bool include_transformed = true,
                                 bool include_generated = true) const override {
    constrained_param_names(names, include_transformed, include_generated);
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
  double biased_identity(double x) const { return x; }
  velk::math::var biased_identity(const velk::math::var& x) const {
    // The callback runs later, in the reverse sweep, so it holds the operand's node pointer and
    // the slope by value. With a bias of 0.5, a result adjoint of 2 adds 1.5 * 2 = 3 to the
    // operand. It must add rather than overwrite, because the operand may feed other nodes too.
    return velk::math::internal::make_callback_var(
        x.val(), [x_vi = x.vi(), d = 1 + bias](velk::math::vari& y) {
          x_vi->adjoint += d * y.adjoint;
        });
  }
  static double sqrt_of(double x) { return std::sqrt(x); }
  static velk::math::var sqrt_of(const velk::math::var& x) {
    return velk::math::sqrt(x);
  }

  density f;
  std::string print_text;
  double bias;
};

}  // namespace velk_test

#endif
