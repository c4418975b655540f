#ifndef BENCH_FORWARDING_MODEL_HPP
#define BENCH_FORWARDING_MODEL_HPP

// A base for the benchmarks' wrappers around the korvex model, which time or
// count its evaluations: the names, dimensions and transforms come from the
// inner model unchanged, so that the services see the same model. The
// wrapper M supplies what model_base_crtp<M> asks of it, and calls flavour()
// to reach the inner model's log density of the same kind.

#include <models/korvex/korvex_model.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/log_prob_flavour.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace korvex_bench {

template <typename M>
class forwarding_model : public velk::model::model_base_crtp<M> {
 public:
  explicit forwarding_model(const korvex_model_namespace::korvex_model& inner)
      : inner(inner) {
    this->num_unconstrained = inner.num_params_r();
  }

  std::string model_name() const override { return inner.model_name(); }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& n, bool a,
                       bool b) const override {
    inner.get_param_names(n, a, b);
  }
  void get_dims(std::vector<std::vector<std::size_t>>& d, bool a,
                bool b) const override {
    inner.get_dims(d, a, b);
  }
  void constrained_param_names(std::vector<std::string>& n, bool a,
                               bool b) const override {
    inner.constrained_param_names(n, a, b);
  }
  void unconstrained_param_names(std::vector<std::string>& n, bool a,
                                 bool b) const override {
    inner.unconstrained_param_names(n, a, b);
  }
  void transform_inits(const velk::io::var_context& c, Eigen::VectorXd& p,
                       std::ostream* o) const override {
    inner.transform_inits(c, p, o);
  }
  void transform_inits(const velk::io::var_context& c, std::vector<int>& i,
                       std::vector<double>& p, std::ostream* o) const override {
    inner.transform_inits(c, i, p, o);
  }
  void unconstrain_array(const Eigen::VectorXd& c, Eigen::VectorXd& p,
                         std::ostream* o) const override {
    inner.unconstrain_array(c, p, o);
  }
  void unconstrain_array(const std::vector<double>& c, std::vector<double>& p,
                         std::ostream* o) const override {
    inner.unconstrain_array(c, p, o);
  }

 protected:
  template <bool propto, bool jacobian, typename VecR>
  auto flavour(VecR& x, std::vector<int>& ints, std::ostream* msgs) const {
    return velk::model::internal::log_prob_flavour<propto, jacobian>(
        inner, x, ints, msgs);
  }
  template <bool propto, bool jacobian, typename VecR>
  auto flavour(VecR& x, Eigen::VectorXi&, std::ostream* msgs) const {
    return velk::model::internal::log_prob_flavour<propto, jacobian>(inner, x,
                                                                     msgs);
  }

  const korvex_model_namespace::korvex_model& inner;
};

}  // namespace korvex_bench

#endif
