/*
 * Runs the Kalman learner over the data and stores, for each chosen trial, the state before that
 * trial and the arm taken. All blocks share two flat arrays, and block_start_ records where each
 * one begins, which is how the accessors find them.
 */
#include <models/korvex/learner_features.hpp>
#include <models/korvex/learner_steps.hpp>

namespace korvex_model_namespace {

learner_features::learner_features(
    const std::vector<std::vector<std::vector<int>>>& choice,
    const std::vector<std::vector<std::vector<double>>>& reward, double v_init,
    double sig_init, double sig_obs, double sig_diff, double decay,
    double decay_center)
    : n_conditions_(choice.size()) {
  const std::size_t nC = choice.size();
  // The subject count is taken from the first condition, so the others must have as many. Without
  // conditions only the closing 0 enters block_start_.
  const std::size_t nS = nC ? choice[0].size() : 0;
  std::size_t chosen = 0;
  for (const auto& by_subject : choice)
    for (const auto& by_trial : by_subject)
      for (int ch : by_trial) chosen += ch != 0;
  states_.reserve(chosen);
  arms_.reserve(chosen);
  block_start_.reserve(nC * nS + 1);

  // The same expressions as the model's recursion, so the states are
  // those it would reach, bit for bit.
  const double sig_obs_sq = sig_obs * sig_obs;
  const double decay_sq = decay * decay;
  const double sig_diff_sq = sig_diff * sig_diff;
  const double decay_shift = (1 - decay) * decay_center;
  // This nesting must agree with block(), which places a pair at s * n_conditions_ + c.
  for (std::size_t s = 0; s < nS; ++s)
    for (std::size_t c = 0; c < nC; ++c) {
      block_start_.push_back(states_.size());
      learner_state x;
      for (int k = 0; k < 4; ++k) {
        x.v[k] = v_init;
        x.sig[k] = sig_init;
      }
      const std::vector<int>& ch = choice[c][s];
      const std::vector<double>& r = reward[c][s];
      for (std::size_t t = 0; t < ch.size(); ++t) {
        if (ch[t] != 0) {
          const int a = ch[t] - 1;
          // Stored before the update, because the choice was made without knowing this trial's
          // reward.
          states_.push_back(x);
          arms_.push_back(static_cast<std::uint8_t>(a));
          internal::kalman_update(x.v[a], x.sig[a], r[t], sig_obs_sq, x.v[a],
                                  x.sig[a]);
        }
        // Applies to all four arms and to missed trials too. With decay 0.9 and decay_center 50, a
        // mean of 60 moves to 0.9 * 60 + 5 = 59.
        for (int k = 0; k < 4; ++k) {
          x.v[k] = decay * x.v[k] + decay_shift;
          x.sig[k] = internal::diffuse_sd(x.sig[k], decay_sq, sig_diff_sq);
        }
      }
    }
  // Closes the last block, so that count() can subtract neighbouring entries there as well.
  block_start_.push_back(states_.size());
}

std::size_t learner_features::memory_bytes() const {
  return states_.capacity() * sizeof(learner_state) +
         arms_.capacity() * sizeof(std::uint8_t) +
         block_start_.capacity() * sizeof(std::size_t);
}

}  // namespace korvex_model_namespace
