#ifndef VELK_TESTS_SERVICES_UTIL_SCRIPTED_MODEL_HPP
#define VELK_TESTS_SERVICES_UTIL_SCRIPTED_MODEL_HPP

// A model of two unconstrained parameters, a (scalar) and b (vector of 2),
// whose log density, gradient and failures are given by the test: the
// log-density value and gradient are functions of the unconstrained values
// and of the flavour (propto, jacobian). Every evaluation records its
// flavour. Text set in print_double / print_var / print_transform is
// printed to the message stream by the double evaluations, the
// differentiable ones and transform_inits. With with_params false the model
// has no parameters at all.

#include <velk/io/var_context.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velk_test {

struct flavour {
  bool propto;
  bool jacobian;
  bool differentiable;
  bool operator==(const flavour& o) const {
    return propto == o.propto && jacobian == o.jacobian &&
           differentiable == o.differentiable;
  }
};

class scripted_model final
    : public velk::model::model_base_crtp<scripted_model> {
 public:
  using values = std::vector<double>;

  // (x, propto, jacobian) -> log density.
  std::function<double(const values&, bool, bool)> lp = [](const values& x,
                                                           bool, bool) {
    double s = 0;
    for (double v : x) s -= 0.5 * v * v;
    return s;
  };
  // x -> gradient of the differentiable evaluation.
  std::function<values(const values&)> grad = [](const values& x) {
    values g(x);
    for (double& v : g) v = -v;
    return g;
  };
  // Called first by every evaluation; may throw.
  std::function<void(const values&)> before_double = [](const values&) {};
  std::function<void(const values&)> before_var = [](const values&) {};
  std::function<void(const values&)> before_transform = [](const values&) {};
  // Called first by write_array with the unconstrained values; may throw.
  std::function<void(const values&)> before_write = [](const values&) {};
  std::string print_double, print_var, print_transform;
  mutable std::vector<flavour> evaluations;

  explicit scripted_model(bool with_params = true) : with_params(with_params) {
    num_unconstrained = with_params ? 3 : 0;
  }

  std::size_t num_constrained_params() const { return num_unconstrained; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }

  template <bool propto, bool jacobian, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& x, VecI&,
                                          std::ostream* msgs) const {
    return evaluate<propto, jacobian>(x, msgs);
  }

  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG&, VecR& x, VecI&, VecOut& out, bool, bool,
                        std::ostream*) const {
    before_write(values(x.data(), x.data() + x.size()));
    for (std::size_t k = 0; k < num_unconstrained; ++k) out[k] = x[k];
  }

  std::string model_name() const override { return "scripted_model"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool = true,
                       bool = true) const override {
    names.clear();
    if (with_params) names = {"a", "b"};
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims, bool = true,
                bool = true) const override {
    dims.clear();
    if (with_params) dims = {{}, {2}};
  }
  // Appends, as a compiled model does.
  void constrained_param_names(std::vector<std::string>& names, bool = true,
                               bool = true) const override {
    if (with_params) names.insert(names.end(), {"a", "b.1", "b.2"});
  }
  void unconstrained_param_names(std::vector<std::string>& names,
                                 bool include_transformed = true,
                                 bool include_generated = true) const override {
    constrained_param_names(names, include_transformed, include_generated);
  }
  void transform_inits(const velk::io::var_context& context, Eigen::VectorXd& p,
                       std::ostream* msgs) const override {
    std::vector<int> ints;
    std::vector<double> v;
    transform_inits(context, ints, v, msgs);
    p = Eigen::Map<Eigen::VectorXd>(v.data(), v.size());
  }
  // Reads a and b as a compiled model does: a missing or misshapen variable
  // is a std::runtime_error of the context.
  void transform_inits(const velk::io::var_context& context, std::vector<int>&,
                       std::vector<double>& p,
                       std::ostream* msgs) const override {
    p.clear();
    if (msgs != nullptr && !print_transform.empty()) *msgs << print_transform;
    if (!with_params) return;
    context.validate_dims("parameter initialization", "a", "double", {});
    context.validate_dims("parameter initialization", "b", "vector_d", {2});
    p.push_back(context.vals_r("a")[0]);
    const std::vector<double> b = context.vals_r("b");
    p.insert(p.end(), b.begin(), b.end());
    before_transform(p);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream*) const override {
    p = c.head(num_unconstrained);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream*) const override {
    p.assign(c.begin(), c.begin() + num_unconstrained);
  }

 private:
  template <bool propto, bool jacobian, typename VecR>
  double evaluate(const VecR& x, std::ostream* msgs,
                  std::enable_if_t<
                      std::is_same<typename VecR::value_type, double>::value>* =
                      nullptr) const {
    const values v(x.begin(), x.end());
    evaluations.push_back({propto, jacobian, false});
    if (msgs != nullptr && !print_double.empty()) *msgs << print_double;
    before_double(v);
    return lp(v, propto, jacobian);
  }

  template <bool propto, bool jacobian, typename VecR>
  velk::math::var evaluate(
      const VecR& x, std::ostream* msgs,
      std::enable_if_t<!std::is_same<typename VecR::value_type,
                                     double>::value>* = nullptr) const {
    values v;
    std::array<velk::math::vari_value<double>*, 3> vis{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(x.size()); ++k) {
      v.push_back(x[k].val());
      vis[k] = x[k].vi();
    }
    evaluations.push_back({propto, jacobian, true});
    if (msgs != nullptr && !print_var.empty()) *msgs << print_var;
    before_var(v);
    const values g = grad(v);
    std::array<double, 3> gs{};
    for (std::size_t k = 0; k < g.size() && k < 3; ++k) gs[k] = g[k];
    return velk::math::internal::make_callback_var(
        lp(v, propto, jacobian),
        [vis, gs, n = v.size()](velk::math::vari_value<double>& r) {
          for (std::size_t k = 0; k < n; ++k)
            vis[k]->adjoint += gs[k] * r.adjoint;
        });
  }

  bool with_params;
};

}  // namespace velk_test

#endif
