/*
 * Connects the virtual interface to a concrete model, so that a model writes one log-density
 * template and one output template instead of a body for every container and scalar type. The
 * caller's overload fixes the vector and scalar types, the method name fixes the two switches, and
 * self() turns the base object into the model whose template then runs. Log-density calls return
 * the template's result directly. write_array calls first ask output_size for the row length, fill
 * the row with NaN and only then let the model write. Nothing is stored here between calls.
 */
#ifndef VELK_MODEL_MODEL_BASE_CRTP_HPP
#define VELK_MODEL_MODEL_BASE_CRTP_HPP

#include <velk/model/model_base.hpp>

#include <cstddef>
#include <limits>
#include <vector>

namespace velk {
namespace model {

// Implements the log-density and write_array operations of model_base for a
// model class M deriving from model_base_crtp<M>, by forwarding to M's
// member templates without checks or copies. M provides:
//
//   template <bool propto, bool jacobian, typename VecR, typename VecI>
//   scalar of VecR log_prob_impl(VecR& params_r, VecI& params_int,
//                                std::ostream* msg_stream) const;
//   template <typename RNG, typename VecR, typename VecI, typename VecOut>
//   void write_array_impl(RNG& rng, VecR& params_r, VecI& params_int,
//                         VecOut& out, bool include_transformed,
//                         bool include_generated,
//                         std::ostream* msg_stream) const;
//   std::size_t num_constrained_params() const;   // values of the parameters
//   std::size_t num_transformed_params() const;   // of transformed parameters
//   std::size_t num_generated_quantities() const; // of generated quantities
//
// and the remaining operations of model_base.
template <typename M>
class model_base_crtp : public model_base {
 public:
  using model_base::model_base;

  // The Eigen signatures carry no integer values, so each of them hands the template an empty
  // vector of its own. The template arguments are propto first, then jacobian; swapping them would
  // still compile and give a different density.
  double log_prob(vector_d& params_r, std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    return self().template log_prob_impl<false, false>(params_r, params_int,
                                                       msg_stream);
  }
  math::var log_prob(vector_v& params_r,
                     std::ostream* msg_stream) const override {
    // This vector is gone when the call returns, while the tape nodes live on until the caller's
    // sweep, so nothing that log_prob_impl records may refer to it.
    Eigen::VectorXi params_int;
    return self().template log_prob_impl<false, false>(params_r, params_int,
                                                       msg_stream);
  }
  double log_prob_jacobian(vector_d& params_r,
                           std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    return self().template log_prob_impl<false, true>(params_r, params_int,
                                                      msg_stream);
  }
  math::var log_prob_jacobian(vector_v& params_r,
                              std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    return self().template log_prob_impl<false, true>(params_r, params_int,
                                                      msg_stream);
  }
  double log_prob_propto(vector_d& params_r,
                         std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    // On doubles no operand is differentiable, so with propto set the density terms drop out and
    // the result can't stand in for log_prob.
    return self().template log_prob_impl<true, false>(params_r, params_int,
                                                      msg_stream);
  }
  math::var log_prob_propto(vector_v& params_r,
                            std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    return self().template log_prob_impl<true, false>(params_r, params_int,
                                                      msg_stream);
  }
  double log_prob_propto_jacobian(vector_d& params_r,
                                  std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    return self().template log_prob_impl<true, true>(params_r, params_int,
                                                     msg_stream);
  }
  math::var log_prob_propto_jacobian(vector_v& params_r,
                                     std::ostream* msg_stream) const override {
    Eigen::VectorXi params_int;
    // model_functional calls this flavour, so the nested-tape gradient() of a model built on this
    // class runs through here.
    return self().template log_prob_impl<true, true>(params_r, params_int,
                                                     msg_stream);
  }

  // The std::vector forms pass the caller's integer vector straight through. log_prob_grad and
  // finite_diff_grad cast away const to call them, so log_prob_impl must not write to params_int.
  double log_prob(std::vector<double>& params_r, std::vector<int>& params_int,
                  std::ostream* msg_stream) const override {
    return self().template log_prob_impl<false, false>(params_r, params_int,
                                                       msg_stream);
  }
  math::var log_prob(std::vector<math::var>& params_r,
                     std::vector<int>& params_int,
                     std::ostream* msg_stream) const override {
    return self().template log_prob_impl<false, false>(params_r, params_int,
                                                       msg_stream);
  }
  double log_prob_jacobian(std::vector<double>& params_r,
                           std::vector<int>& params_int,
                           std::ostream* msg_stream) const override {
    // finite_diff_grad with jacobian set lands here twice per parameter, so a point with 3
    // parameters costs 6 full evaluations.
    return self().template log_prob_impl<false, true>(params_r, params_int,
                                                      msg_stream);
  }
  math::var log_prob_jacobian(std::vector<math::var>& params_r,
                              std::vector<int>& params_int,
                              std::ostream* msg_stream) const override {
    return self().template log_prob_impl<false, true>(params_r, params_int,
                                                      msg_stream);
  }
  double log_prob_propto(std::vector<double>& params_r,
                         std::vector<int>& params_int,
                         std::ostream* msg_stream) const override {
    return self().template log_prob_impl<true, false>(params_r, params_int,
                                                      msg_stream);
  }
  math::var log_prob_propto(std::vector<math::var>& params_r,
                            std::vector<int>& params_int,
                            std::ostream* msg_stream) const override {
    return self().template log_prob_impl<true, false>(params_r, params_int,
                                                      msg_stream);
  }
  double log_prob_propto_jacobian(std::vector<double>& params_r,
                                  std::vector<int>& params_int,
                                  std::ostream* msg_stream) const override {
    return self().template log_prob_impl<true, true>(params_r, params_int,
                                                     msg_stream);
  }
  math::var log_prob_propto_jacobian(std::vector<math::var>& params_r,
                                     std::vector<int>& params_int,
                                     std::ostream* msg_stream) const override {
    return self().template log_prob_impl<true, true>(params_r, params_int,
                                                     msg_stream);
  }

  // The row is sized and NaN-filled before the model writes it, so that a
  // failure part-way leaves NaN, never stale values, in what was not
  // reached. The Eigen row keeps its storage when its length is unchanged.
  void write_array(boost::random::mixmax& rng, vector_d& params_r,
                   vector_d& out, bool include_transformed = true,
                   bool include_generated = true,
                   std::ostream* msg_stream = nullptr) const override {
    // out must be a different object from params_r: it is resized and overwritten before the model
    // reads its parameters.
    const Eigen::Index n = static_cast<Eigen::Index>(
        output_size(include_transformed, include_generated));
    if (out.size() != n) out.resize(n);
    // Has to follow the resize, which leaves new entries uninitialised, and is needed even when
    // the length is unchanged, because the row then still holds the previous draw.
    out.setConstant(std::numeric_limits<double>::quiet_NaN());
    // An empty std::vector here, where the Eigen log-density forms use an Eigen::VectorXi, so the
    // model's templates must accept either kind of integer container.
    std::vector<int> params_int;
    self().write_array_impl(rng, params_r, params_int, out, include_transformed,
                            include_generated, msg_stream);
  }

  void write_array(boost::random::mixmax& rng, std::vector<double>& params_r,
                   std::vector<int>& params_int, std::vector<double>& out,
                   bool include_transformed = true,
                   bool include_generated = true,
                   std::ostream* msg_stream = nullptr) const override {
    // Assigning a fresh vector replaces the old contents whatever their length; pointers and
    // iterators into the earlier row must not be used afterwards.
    out =
        std::vector<double>(output_size(include_transformed, include_generated),
                            std::numeric_limits<double>::quiet_NaN());
    self().write_array_impl(rng, params_r, params_int, out, include_transformed,
                            include_generated, msg_stream);
  }

 private:
  // The cast has no run-time check: it is valid only if the object really is an M, that is, if M
  // names itself as the template argument. The templates and counts reached through it must be
  // accessible from this base class.
  const M& self() const { return *static_cast<const M*>(this); }

  // Length of the output row, counted in constrained values, so it may differ from num_params_r().
  // The two flags act independently: with 3 parameter values, 2 transformed and 4 generated, the
  // row has 9 entries with both flags, 5 with transformed only, 7 with generated only and 3 with
  // neither. The model's writes and constrained_param_names must agree with this length for the
  // same flags.
  std::size_t output_size(bool include_transformed,
                          bool include_generated) const {
    std::size_t n = self().num_constrained_params();
    if (include_transformed) n += self().num_transformed_params();
    if (include_generated) n += self().num_generated_quantities();
    return n;
  }
};

}  // namespace model
}  // namespace velk

#endif
