#ifndef KORVEX_MODEL_LEARNER_STEPS_HPP
#define KORVEX_MODEL_LEARNER_STEPS_HPP

// The Kalman learner of the korvex model and its choice rule.
//
// The learner's state (each arm's expected reward v and its standard
// deviation sig) is a function of the choices, the rewards and the model's
// constants only: no parameter enters the gain, the update or the decay.
// So the learner runs in double arithmetic in every form of the log
// density and in the generated quantities, and the parameters beta and phi
// enter each trial only through the log odds beta (v + phi sig). On the
// tape that leaves one vector operation and the categorical density per
// trial, instead of a few dozen nodes whose adjoints could never reach a
// parameter.

#include <velk/math/rev/core/arena_matrix.hpp>
#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/reverse_pass_callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

#include <cmath>

namespace korvex_model_namespace {
namespace internal {

// Kalman update of the chosen arm's mean v and standard deviation s after
// reward r, with observation variance obs_var:
//   k = s^2 / (s^2 + obs_var),  v' = v + k (r - v),  s' = sqrt((1 - k) s^2).
inline void kalman_update(double v, double s, double r, double obs_var,
                          double& v_new, double& s_new) {
  const double pe = r - v;
  const double s2 = s * s;
  const double kgain = s2 / (s2 + obs_var);
  v_new = v + kgain * pe;
  s_new = std::sqrt((1 - kgain) * s2);
}

// Growth of a standard deviation by the diffusion noise:
// s' = sqrt(decay_sq s^2 + diff_var).
inline double diffuse_sd(double s, double decay_sq, double diff_var) {
  return std::sqrt(decay_sq * (s * s) + diff_var);
}

// The log odds of the softmax choice rule, lo_k = beta (v_k + phi sig_k),
// for differentiable beta and phi: one passive node per arm and a single
// reverse rule. The values are those of the double expression
// beta * (v + phi * sig).
//   d lo_k / d beta = v_k + phi sig_k,  d lo_k / d phi = beta sig_k.
inline velk::math::arena_vector choice_log_odds(const velk::math::var& beta,
                                                const velk::math::var& phi,
                                                const Eigen::VectorXd& v,
                                                const Eigen::VectorXd& sig) {
  using velk::math::var;
  const Eigen::Index n = v.size();
  // The rule reads the learner's state after the caller has moved on.
  double* state = velk::math::tape().arena.alloc_array<double>(
      static_cast<std::size_t>(2 * n));
  velk::math::arena_vector lo(n);
  const double b = beta.val();
  const double p = phi.val();
  for (Eigen::Index k = 0; k < n; ++k) {
    state[k] = v.coeff(k);
    state[n + k] = sig.coeff(k);
    lo.coeffRef(k) = var(b * (state[k] + p * state[n + k]));
  }
  velk::math::internal::reverse_pass_callback(
      [bvi = beta.vi_, pvi = phi.vi_, state, los = lo.data(), n]() {
        const double b = bvi->value;
        const double p = pvi->value;
        for (Eigen::Index k = 0; k < n; ++k) {
          // Multiplied in the order of the node-by-node chain (beta times
          // the vector v + eb, eb = phi sig), so the adjoints round alike.
          const double g = los[k].vi_->adjoint;
          bvi->adjoint += (state[k] + state[n + k] * p) * g;
          pvi->adjoint += state[n + k] * (b * g);
        }
      });
  return lo;
}

}  // namespace internal
}  // namespace korvex_model_namespace

#endif
