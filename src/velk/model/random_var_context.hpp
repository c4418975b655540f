#ifndef VELK_MODEL_RANDOM_VAR_CONTEXT_HPP
#define VELK_MODEL_RANDOM_VAR_CONTEXT_HPP

#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cmath>
#include <complex>
#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk {
namespace io {

// Random initial values for every parameter of a model, offered on the
// constrained scale as a data context: a point is drawn on the
// unconstrained scale, one uniform draw in (-R, R) per coordinate in index
// order, and mapped through the model's write_array. Chained behind a
// user's context, the user's values win and the draw fills in the rest.
//
// Owns copies of everything it offers; keeps no reference to the model or
// the engine, which it advances while it is built. Holds no integers.
//
// A data context in name, but built from the model interface, so it lives
// with the model layer: io/ stays below model/.
class random_var_context : public var_context {
 public:
  // With init_zero, or with R = 0, every coordinate is 0 and the engine is
  // not touched. A negative or non-finite R has no uniform distribution
  // (the draw would never end) and raises std::domain_error.
  random_var_context(velk::model::model_base& model, boost::random::mixmax& rng,
                     double init_radius, bool init_zero)
      : unconstrained(model.num_params_r(), 0.0) {
    if (!init_zero) check_radius(init_radius);
    model.get_param_names(param_names, false, false);
    model.get_dims(param_dims, false, false);
    if (!init_zero && init_radius > 0) {
      boost::random::uniform_real_distribution<double> unif(-init_radius,
                                                            init_radius);
      for (double& x : unconstrained) x = unif(rng);
    }
    std::vector<int> params_i;
    std::vector<double> constrained;
    model.write_array(rng, unconstrained, params_i, constrained, false, false,
                      nullptr);
    // Parameter after parameter, each flat in column-major order.
    std::size_t offset = 0;
    param_vals.reserve(param_dims.size());
    for (const std::vector<std::size_t>& dims : param_dims) {
      std::size_t n = 1;
      for (std::size_t d : dims) n *= d;
      if (offset + n > constrained.size())
        throw std::runtime_error(
            "random_var_context: the model wrote fewer constrained values "
            "than its parameters' dims need");
      param_vals.emplace_back(constrained.begin() + offset,
                              constrained.begin() + offset + n);
      offset += n;
    }
  }

  // The drawn point on the unconstrained scale.
  std::vector<double> unconstrained_draw() const { return unconstrained; }

  bool contains_r(const std::string& name) const override {
    return find(name) != param_names.size();
  }

  std::vector<double> vals_r(const std::string& name) const override {
    const std::size_t k = find(name);
    return k == param_names.size() ? std::vector<double>() : param_vals[k];
  }

  // Consecutive values as real and imaginary parts; an odd count gives an
  // empty list.
  std::vector<std::complex<double>> vals_c(
      const std::string& name) const override {
    std::vector<std::complex<double>> result;
    const std::size_t k = find(name);
    if (k == param_names.size() || param_vals[k].size() % 2 != 0) return result;
    const std::vector<double>& v = param_vals[k];
    result.reserve(v.size() / 2);
    for (std::size_t i = 0; i < v.size(); i += 2)
      result.emplace_back(v[i], v[i + 1]);
    return result;
  }

  std::vector<std::size_t> dims_r(const std::string& name) const override {
    const std::size_t k = find(name);
    return k == param_names.size() ? std::vector<std::size_t>() : param_dims[k];
  }

  bool contains_i(const std::string& /* name */) const override {
    return false;
  }
  std::vector<int> vals_i(const std::string& /* name */) const override {
    return std::vector<int>();
  }
  std::vector<std::size_t> dims_i(
      const std::string& /* name */) const override {
    return std::vector<std::size_t>();
  }

  void names_r(std::vector<std::string>& names) const override {
    names = param_names;
  }
  void names_i(std::vector<std::string>& names) const override {
    names.clear();
  }

  void validate_dims(
      const std::string& stage, const std::string& name,
      const std::string& base_type,
      const std::vector<std::size_t>& dims_declared) const override {
    velk::io::validate_dims(*this, stage, name, base_type, dims_declared);
  }

 private:
  // The index of the first parameter of that name, or the count of
  // parameters when there is none.
  std::size_t find(const std::string& name) const {
    std::size_t k = 0;
    while (k < param_names.size() && param_names[k] != name) ++k;
    return k;
  }

  [[noreturn]] static void throw_bad_radius(double r) {
    std::stringstream msg;
    msg << "random_var_context: Initial radius is " << r
        << ", but must be finite and non-negative!";
    throw std::domain_error(msg.str());
  }

  static void check_radius(double r) {
    if (!(std::isfinite(r) && r >= 0)) throw_bad_radius(r);
  }

  std::vector<std::string> param_names;
  std::vector<std::vector<std::size_t>> param_dims;
  std::vector<double> unconstrained;
  std::vector<std::vector<double>> param_vals;
};

}  // namespace io
}  // namespace velk

#endif
