#ifndef VELK_MODEL_LOG_PROB_FLAVOUR_HPP
#define VELK_MODEL_LOG_PROB_FLAVOUR_HPP

#include <ostream>
#include <vector>

namespace velk {
namespace model {
namespace internal {

// The model's log-density operation named by the two switches, on a
// std::vector (with the integer values) ...
template <bool propto, bool jacobian, typename M, typename Vec>
inline auto log_prob_flavour(const M& model, Vec& params_r,
                             std::vector<int>& params_int,
                             std::ostream* msg_stream) {
  if constexpr (propto && jacobian)
    return model.log_prob_propto_jacobian(params_r, params_int, msg_stream);
  else if constexpr (propto)
    return model.log_prob_propto(params_r, params_int, msg_stream);
  else if constexpr (jacobian)
    return model.log_prob_jacobian(params_r, params_int, msg_stream);
  else
    return model.log_prob(params_r, params_int, msg_stream);
}

// ... or on an Eigen vector.
template <bool propto, bool jacobian, typename M, typename Vec>
inline auto log_prob_flavour(const M& model, Vec& params_r,
                             std::ostream* msg_stream) {
  if constexpr (propto && jacobian)
    return model.log_prob_propto_jacobian(params_r, msg_stream);
  else if constexpr (propto)
    return model.log_prob_propto(params_r, msg_stream);
  else if constexpr (jacobian)
    return model.log_prob_jacobian(params_r, msg_stream);
  else
    return model.log_prob(params_r, msg_stream);
}

}  // namespace internal
}  // namespace model
}  // namespace velk

#endif
