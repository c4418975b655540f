#ifndef VELK_MODEL_MODEL_BASE_HPP
#define VELK_MODEL_MODEL_BASE_HPP

#include <velk/io/var_context.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/model/prob_grad.hpp>

#include <boost/random/mixmax.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace velk {
namespace model {

// The interface through which every method drives a model. Parameter
// vectors are unconstrained (num_params_r() values); constrained value
// vectors hold each variable with its first index fastest, in the order of
// constrained_param_names. msg_stream may be null. All operations are const:
// one model object is shared read-only by every chain.
//
// The four log-density flavours: propto drops terms without a
// differentiable operand (so the double forms carry no density terms),
// jacobian adds the log-Jacobian of the constraining transforms. The var
// forms record on the tape; the caller sweeps and reclaims it.
class model_base : public prob_grad {
 public:
  using vector_d = Eigen::Matrix<double, Eigen::Dynamic, 1>;
  using vector_v = Eigen::Matrix<math::var, Eigen::Dynamic, 1>;

  using prob_grad::prob_grad;
  ~model_base() override {}

  virtual std::string model_name() const = 0;
  virtual std::vector<std::string> model_compile_info() const = 0;

  // One entry per declared variable, in declaration order.
  virtual void get_param_names(std::vector<std::string>& names,
                               bool include_transformed = true,
                               bool include_generated = true) const = 0;
  virtual void get_dims(std::vector<std::vector<std::size_t>>& dims,
                        bool include_transformed = true,
                        bool include_generated = true) const = 0;
  // One flat name per value of write_array with the same flags.
  virtual void constrained_param_names(std::vector<std::string>& names,
                                       bool include_transformed = true,
                                       bool include_generated = true) const = 0;
  // With both flags false, one name per unconstrained coordinate.
  virtual void unconstrained_param_names(
      std::vector<std::string>& names, bool include_transformed = true,
      bool include_generated = true) const = 0;

  virtual double log_prob(vector_d& params_r,
                          std::ostream* msg_stream) const = 0;
  virtual math::var log_prob(vector_v& params_r,
                             std::ostream* msg_stream) const = 0;
  virtual double log_prob_jacobian(vector_d& params_r,
                                   std::ostream* msg_stream) const = 0;
  virtual math::var log_prob_jacobian(vector_v& params_r,
                                      std::ostream* msg_stream) const = 0;
  virtual double log_prob_propto(vector_d& params_r,
                                 std::ostream* msg_stream) const = 0;
  virtual math::var log_prob_propto(vector_v& params_r,
                                    std::ostream* msg_stream) const = 0;
  virtual double log_prob_propto_jacobian(vector_d& params_r,
                                          std::ostream* msg_stream) const = 0;
  virtual math::var log_prob_propto_jacobian(
      vector_v& params_r, std::ostream* msg_stream) const = 0;

  // Reads the parameters by name, checks them and writes their
  // unconstrained values, num_params_r() of them.
  virtual void transform_inits(const io::var_context& context,
                               vector_d& params_r,
                               std::ostream* msg_stream) const = 0;
  // out receives the constrained parameters, then the transformed
  // parameters and the generated quantities when asked; entries not reached
  // by a failing evaluation stay NaN.
  virtual void write_array(boost::random::mixmax& rng, vector_d& params_r,
                           vector_d& out, bool include_transformed = true,
                           bool include_generated = true,
                           std::ostream* msg_stream = nullptr) const = 0;
  virtual void unconstrain_array(const vector_d& constrained,
                                 vector_d& params_r,
                                 std::ostream* msg_stream) const = 0;

  virtual double log_prob(std::vector<double>& params_r,
                          std::vector<int>& params_int,
                          std::ostream* msg_stream) const = 0;
  virtual math::var log_prob(std::vector<math::var>& params_r,
                             std::vector<int>& params_int,
                             std::ostream* msg_stream) const = 0;
  virtual double log_prob_jacobian(std::vector<double>& params_r,
                                   std::vector<int>& params_int,
                                   std::ostream* msg_stream) const = 0;
  virtual math::var log_prob_jacobian(std::vector<math::var>& params_r,
                                      std::vector<int>& params_int,
                                      std::ostream* msg_stream) const = 0;
  virtual double log_prob_propto(std::vector<double>& params_r,
                                 std::vector<int>& params_int,
                                 std::ostream* msg_stream) const = 0;
  virtual math::var log_prob_propto(std::vector<math::var>& params_r,
                                    std::vector<int>& params_int,
                                    std::ostream* msg_stream) const = 0;
  virtual double log_prob_propto_jacobian(std::vector<double>& params_r,
                                          std::vector<int>& params_int,
                                          std::ostream* msg_stream) const = 0;
  virtual math::var log_prob_propto_jacobian(
      std::vector<math::var>& params_r, std::vector<int>& params_int,
      std::ostream* msg_stream) const = 0;

  virtual void transform_inits(const io::var_context& context,
                               std::vector<int>& params_int,
                               std::vector<double>& params_r,
                               std::ostream* msg_stream) const = 0;
  virtual void write_array(boost::random::mixmax& rng,
                           std::vector<double>& params_r,
                           std::vector<int>& params_int,
                           std::vector<double>& out,
                           bool include_transformed = true,
                           bool include_generated = true,
                           std::ostream* msg_stream = nullptr) const = 0;
  virtual void unconstrain_array(const std::vector<double>& constrained,
                                 std::vector<double>& params_r,
                                 std::ostream* msg_stream) const = 0;
};

}  // namespace model
}  // namespace velk

#endif
