#ifndef KORVEX_MODEL_LEARNER_FEATURES_HPP
#define KORVEX_MODEL_LEARNER_FEATURES_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvex_model_namespace {

// The learner's state before one chosen trial: each arm's expected reward
// v and the standard deviation sig of that estimate. One cache line.
struct alignas(64) learner_state {
  double v[4];
  double sig[4];
};

// The Kalman learner run once over the data. Its state depends on the
// choices, the rewards and the model's constants only, never on a
// parameter, so every evaluation of the log density and of the generated
// quantities reads it from here instead of running the recursion again.
//
// Only trials with a choice are kept (a missed trial adds no term), in the
// order in which the log density visits them: subject by subject, within a
// subject condition by condition, within a pair trial by trial. Costs 65
// bytes per chosen trial. Owns its arrays; fixed after construction.
class learner_features {
 public:
  learner_features() = default;

  // choice and reward are [condition][subject][trial], choices already
  // checked to lie in 0..4.
  learner_features(const std::vector<std::vector<std::vector<int>>>& choice,
                   const std::vector<std::vector<std::vector<double>>>& reward,
                   double v_init, double sig_init, double sig_obs,
                   double sig_diff, double decay, double decay_center);

  // The chosen trials of condition c and subject s (0-based): states, the
  // chosen arms (0..3) and their count.
  const learner_state* states(int c, int s) const {
    return states_.data() + block_start_[block(c, s)];
  }
  const std::uint8_t* arms(int c, int s) const {
    return arms_.data() + block_start_[block(c, s)];
  }
  std::size_t count(int c, int s) const {
    return block_start_[block(c, s) + 1] - block_start_[block(c, s)];
  }

  // Chosen trials kept, over all pairs.
  std::size_t size() const { return states_.size(); }

  // Bytes held in the arrays.
  std::size_t memory_bytes() const;

 private:
  std::size_t block(int c, int s) const {
    return static_cast<std::size_t>(s) * n_conditions_ + c;
  }

  std::size_t n_conditions_ = 0;
  std::vector<learner_state> states_;
  std::vector<std::uint8_t> arms_;
  // Position of each (subject, condition) block's first chosen trial, and
  // one past the last block.
  std::vector<std::size_t> block_start_;
};

}  // namespace korvex_model_namespace

#endif
