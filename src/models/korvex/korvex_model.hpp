#ifndef KORVEX_MODEL_KORVEX_MODEL_HPP
#define KORVEX_MODEL_KORVEX_MODEL_HPP

#include <models/korvex/korvex_parameters.hpp>
#include <models/korvex/learner_features.hpp>

#include <velk/io/var_context.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace velk {
namespace io {
template <typename T>
class deserializer;
}  // namespace io
}  // namespace velk

namespace korvex_model_namespace {

// A Kalman-filter learner of a restless four-armed bandit, observed over
// conditions, subjects and trials: each subject tracks every arm's expected
// reward v and its uncertainty sig, and chooses by a softmax of
// beta * (v + phi * sig). Subject-level beta and phi are tied per condition
// by normal priors with group means beta_mu, phi_mu and scales beta_sd,
// phi_sd.
//
// Data are read and checked once by the constructor; every operation after
// that is const, so one object is shared read-only by every chain.
//
// Two orders of the parameters: the unconstrained vector holds beta and
// phi condition by condition (subject fastest); the constrained side (the
// output row, its names, values read by name) runs with the first index,
// the condition, fastest.
class korvex_model final : public velk::model::model_base_crtp<korvex_model> {
 public:
  korvex_model(velk::io::var_context& context__, unsigned int random_seed__ = 0,
               std::ostream* pstream__ = nullptr);
  ~korvex_model() override;

  std::string model_name() const override;
  std::vector<std::string> model_compile_info() const override;

  void get_param_names(std::vector<std::string>& names__,
                       bool emit_transformed_parameters__ = true,
                       bool emit_generated_quantities__ = true) const override;
  void get_dims(std::vector<std::vector<std::size_t>>& dimss__,
                bool emit_transformed_parameters__ = true,
                bool emit_generated_quantities__ = true) const override;
  void constrained_param_names(
      std::vector<std::string>& param_names__,
      bool emit_transformed_parameters__ = true,
      bool emit_generated_quantities__ = true) const override;
  void unconstrained_param_names(
      std::vector<std::string>& param_names__,
      bool emit_transformed_parameters__ = true,
      bool emit_generated_quantities__ = true) const override;

  // The log density at the unconstrained point params_r__; propto drops the
  // terms without a differentiable operand, jacobian adds the log-Jacobian
  // of the constraining transforms. Instantiated for double and var, on
  // std::vector and Eigen vectors, in korvex_log_prob_*.cpp.
  template <bool propto__, bool jacobian__, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& params_r__, VecI& params_i__,
                                          std::ostream* pstream__) const;

  // The constrained parameters and, on request, the generated quantities,
  // into vars__ (sized and NaN-filled by the caller).
  template <typename RNG, typename VecR, typename VecI, typename VecVar>
  void write_array_impl(RNG& base_rng__, VecR& params_r__, VecI& params_i__,
                        VecVar& vars__, bool emit_transformed_parameters__,
                        bool emit_generated_quantities__,
                        std::ostream* pstream__) const;

  void transform_inits(const velk::io::var_context& context__,
                       Eigen::VectorXd& params_r__,
                       std::ostream* pstream__) const override;
  void transform_inits(const velk::io::var_context& context__,
                       std::vector<int>& params_i__,
                       std::vector<double>& params_r__,
                       std::ostream* pstream__) const override;
  void transform_inits_impl(const velk::io::var_context& context__,
                            std::vector<double>& vars__,
                            std::ostream* pstream__) const;

  void unconstrain_array(const Eigen::VectorXd& params_constrained__,
                         Eigen::VectorXd& vars__,
                         std::ostream* pstream__) const override;
  void unconstrain_array(const std::vector<double>& params_constrained__,
                         std::vector<double>& vars__,
                         std::ostream* pstream__) const override;

  // Sizes of the output row's blocks, for the adapter's write_array.
  std::size_t num_constrained_params() const;
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const;

  // The learner's states kept with the data.
  const learner_features& learner() const { return learner_; }

 private:
  // The six parameters from the front of in__, in declaration order, each
  // read with current_statement__ set to its declaration, so that a failure
  // is located there by the caller's handler. With jacobian__ the bounded
  // reads add their log-Jacobian to lp__. Defined in
  // korvex_read_parameters_impl.hpp for the log density and the constrained
  // output.
  template <bool jacobian__, typename T__>
  korvex_parameters<T__> read_parameters(velk::io::deserializer<T__>& in__,
                                         T__& lp__,
                                         int& current_statement__) const;

  template <typename VecVar, typename VecR>
  void unconstrain_array_impl(const VecVar& params_constrained__,
                              VecR& vars__) const;

  int nSubjects;
  int nTrials;
  int nConditions;
  // [condition][subject][trial]; choice 0 marks a trial without a choice.
  // Declared in this order so that reward is released before choice.
  std::vector<std::vector<std::vector<int>>> choice;
  std::vector<std::vector<std::vector<double>>> reward;
  double v_init;
  double sig_init;
  double sig_obs;
  double sig_diff;
  double decay;
  double decay_center;
  // The learner's state before every chosen trial, computed once from the
  // data and the constants above.
  learner_features learner_;
};

}  // namespace korvex_model_namespace

#endif
