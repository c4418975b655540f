#ifndef VELK_TESTS_SERVICES_OPTIMIZE_ROSENBROCK_MODEL_HPP
#define VELK_TESTS_SERVICES_OPTIMIZE_ROSENBROCK_MODEL_HPP

// Rosenbrock's banana as a model with one constrained parameter: x real and
// s > 0 (unconstrained u = log s), log density
//   -(curvature (s - x^2)^2 + (1 - x)^2)  [+ u with the Jacobian]
//   [+ constant without propto],
// so that without the Jacobian the mode is x = s = 1 (u = 0), and the
// output row (x, s, draw) differs from the unconstrained point. The
// generated quantity `draw` is one uniform(0, 1) draw from the engine, so
// the rows show which engine the service lends.
//
// Scripted faults, for the error paths of the services: the next
// `fail_next` differentiable evaluations throw std::domain_error; the
// differentiable evaluation numbered `runtime_error_at` (from 1) throws
// std::runtime_error; the output-row write_array call numbered
// `write_array_fail_at` throws std::domain_error. `print_text` is printed
// by every evaluation that has a stream, `write_array_text` by every
// output-row write_array.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>
#include <velk/model/transform/lb_constrain.hpp>
#include <velk/model/transform/rev/lb_constrain.hpp>

#include <boost/random/uniform_01.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velk_test {

class rosenbrock_model final
    : public velk::model::model_base_crtp<rosenbrock_model> {
 public:
  explicit rosenbrock_model(double curvature = 100, double constant = -3)
      : curvature(curvature), constant(constant) {
    num_unconstrained = 2;
  }

  double curvature;
  double constant;
  mutable int fail_next = 0;
  int runtime_error_at = 0;
  int write_array_fail_at = 0;
  std::string print_text;
  std::string write_array_text;
  mutable int var_evaluations = 0;
  mutable int output_rows = 0;

  std::size_t num_constrained_params() const { return 2; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 1; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& params, VecI&,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    constexpr bool differentiable = !std::is_same<T, double>::value;
    if (msgs != nullptr && !print_text.empty()) *msgs << print_text;
    if (differentiable) {
      ++var_evaluations;
      if (var_evaluations == runtime_error_at)
        throw std::runtime_error("rosenbrock_model: scripted runtime error");
      if (fail_next > 0) {
        --fail_next;
        throw std::domain_error("rosenbrock_model: scripted domain error");
      }
    }
    const T x = params[0];
    const T u = params[1];
    const T s = velk::math::lb_constrain(u, 0);
    const T bend = s - x * x;
    const T miss = 1.0 - x;
    T lp = 0.0 - (curvature * (bend * bend) + miss * miss);
    if (jacobian) lp = lp + u;
    if (!propto) lp = lp + constant;
    return lp;
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG& rng, VecR& params, VecI&, VecOut& out, bool,
                        bool include_generated, std::ostream* msgs) const {
    out[0] = params[0];
    out[1] = std::exp(params[1]);
    if (!include_generated) return;
    ++output_rows;
    if (msgs != nullptr && !write_array_text.empty())
      *msgs << write_array_text;
    if (output_rows == write_array_fail_at)
      throw std::domain_error("rosenbrock_model: scripted write_array error");
    out[2] = boost::random::uniform_01<double>()(rng);
  }

  std::string model_name() const override { return "rosenbrock_model"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool = true,
                       bool include_generated = true) const override {
    names = {"x", "s"};
    if (include_generated) names.push_back("draw");
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims, bool = true,
                bool include_generated = true) const override {
    dims = {{}, {}};
    if (include_generated) dims.push_back({});
  }
  void constrained_param_names(std::vector<std::string>& names, bool = true,
                               bool include_generated = true) const override {
    names.push_back("x");
    names.push_back("s");
    if (include_generated) names.push_back("draw");
  }
  void unconstrained_param_names(std::vector<std::string>& names, bool = true,
                                 bool = true) const override {
    names.push_back("x");
    names.push_back("s");
  }
  void transform_inits(const velk::io::var_context& context,
                       Eigen::VectorXd& p, std::ostream*) const override {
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
    context.validate_dims("parameter initialization", "x", "double", {});
    context.validate_dims("parameter initialization", "s", "double", {});
    const double s = context.vals_r("s")[0];
    if (!(s > 0)) {
      std::stringstream msg;
      msg << "rosenbrock_model: s is " << s << ", but must be positive";
      throw std::domain_error(msg.str());
    }
    return {context.vals_r("x")[0], std::log(s)};
  }
};

}  // namespace velk_test

#endif
