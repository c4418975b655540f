#ifndef VELK_TESTS_VARIATIONAL_EVALUATION_SCRIPT_MODEL_HPP
#define VELK_TESTS_VARIATIONAL_EVALUATION_SCRIPT_MODEL_HPP

// A model over n unconstrained values whose evaluations follow a script, for
// the drop rules, message handling and decision logic of the variational
// code. Evaluations on doubles (the ELBO's) and on tape variables (the
// gradient's) have scripts and counters of their own: evaluation k of a kind
// performs step k of its script, and every evaluation past the end performs
// `after`. Each evaluation's point is recorded.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <limits>
#include <ios>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velk_test {

enum class outcome {
  constant,           // value; zero gradient
  quadratic,          // value - 0.5 * sum x^2; gradient -x
  domain_error,       // throws std::domain_error "rejected"
  out_of_range,       // throws std::out_of_range "index"
  not_finite,         // value (give NaN or an infinity)
  infinite_gradient,  // x[0] * inf: gradient +inf in the first coordinate
};

struct step {
  outcome what = outcome::quadratic;
  double value = 0.0;
  std::string print = "";  // written to the message stream first
  int number = -1;         // then this, when not negative
  bool leave_hex = false;  // leaves the stream printing integers in hex
};

class evaluation_script_model final
    : public velk::model::model_base_crtp<evaluation_script_model> {
 public:
  explicit evaluation_script_model(std::size_t n) { num_unconstrained = n; }

  std::vector<step> double_script, var_script;
  step double_after, var_after;

  mutable std::vector<Eigen::VectorXd> double_points, var_points;

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI& /*ints*/,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    constexpr bool on_tape = std::is_same<T, velk::math::var>::value;
    auto& points = on_tape ? var_points : double_points;
    const auto& script = on_tape ? var_script : double_script;
    const step& s = points.size() < script.size() ? script[points.size()]
                                                  : (on_tape ? var_after
                                                             : double_after);
    Eigen::VectorXd point(x.size());
    for (Eigen::Index k = 0; k < point.size(); ++k) point[k] = value_of(x[k]);
    points.push_back(point);
    if (msgs != nullptr) {
      *msgs << s.print;
      if (s.leave_hex) *msgs << std::hex;
      if (s.number >= 0) *msgs << s.number;
    }
    switch (s.what) {
      case outcome::constant:
      case outcome::not_finite:
        return T(s.value);
      case outcome::quadratic: {
        T lp(s.value);
        for (Eigen::Index k = 0; k < point.size(); ++k)
          lp = lp - 0.5 * (x[k] * x[k]);
        return lp;
      }
      case outcome::domain_error:
        throw std::domain_error("rejected");
      case outcome::out_of_range:
        throw std::out_of_range("index");
      case outcome::infinite_gradient:
        return x[0] * std::numeric_limits<double>::infinity();
    }
    return T(0.0);
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      out[k] = x[k];
  }

  std::string model_name() const override { return "evaluation_script_model"; }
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
  static double value_of(double x) { return x; }
  static double value_of(const velk::math::var& x) { return x.val(); }
};

}  // namespace velk_test

#endif
