#ifndef VELK_TESTS_OPTIMIZATION_LAMBDA_MODEL_HPP
#define VELK_TESTS_OPTIMIZATION_LAMBDA_MODEL_HPP

// A model whose log density is a function written in the test, for scripted
// targets: a generic lambda over std::vector<T> (T double or var), which may
// count its calls, throw or return non-finite values. Every flavour returns
// the same value (no constants, no constraints).

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velk_test {

// The scalar type of the vector a lambda receives.
template <typename V>
using scalar_of = typename std::decay_t<V>::value_type;

inline double val(double x) { return x; }
inline double val(const velk::math::var& x) { return x.val(); }

class lambda_model final : public velk::model::model_base_crtp<lambda_model> {
 public:
  using var = velk::math::var;

  // f is called as f(const std::vector<T>&) for both scalar types; text is
  // printed to the message stream at every evaluation that has one.
  template <typename F>
  lambda_model(std::size_t n, F f, std::string text = "")
      : f_double(f), f_var(f), text(std::move(text)) {
    num_unconstrained = n;
  }

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI&,
                                          std::ostream* msgs) const {
    using T = typename VecR::value_type;
    if (msgs != nullptr && !text.empty()) *msgs << text;
    std::vector<T> values(x.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = x[i];
    return call(values);
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(x.size()); ++k)
      out[k] = x[k];
  }

  std::string model_name() const override { return "lambda_model"; }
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
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd&,
                       std::ostream*) const override {
    throw std::logic_error("lambda_model: no initial values");
  }
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>&, std::ostream*) const override {
    throw std::logic_error("lambda_model: no initial values");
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
  double call(const std::vector<double>& x) const { return f_double(x); }
  var call(const std::vector<var>& x) const { return f_var(x); }

  std::function<double(const std::vector<double>&)> f_double;
  std::function<var(const std::vector<var>&)> f_var;
  std::string text;
};

}  // namespace velk_test

#endif
