#ifndef KORVEX_MODEL_LEARNER_STEPS_HPP
#define KORVEX_MODEL_LEARNER_STEPS_HPP

// The two steps of the korvex model's Kalman learner.
//
// The learner's state (each arm's expected reward v and its standard
// deviation sig) is a function of the choices, the rewards and the model's
// constants only: no parameter enters the gain, the update or the decay.
// So it is run once, in double arithmetic, when the model is built
// (learner_features.hpp), and the parameters beta and phi enter each trial
// only through the log odds beta (v + phi sig).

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

}  // namespace internal
}  // namespace korvex_model_namespace

#endif
