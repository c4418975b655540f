#ifndef VELK_MATH_PROFILE_INFO_HPP
#define VELK_MATH_PROFILE_INFO_HPP

#include <tbb/concurrent_unordered_map.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// The record kept per profiled section of a model and thread, and the
// registry type that holds them. A model owns its registry; the driver
// prints one line of its profile file per record.
namespace velk {
namespace math {

// Accumulated times of a section's forward and reverse passes, and how
// often it was entered with and without a differentiable evaluation.
struct profile_info {
  double fwd_pass_time = 0.0;
  double rev_pass_time = 0.0;
  std::uint64_t chain_stack_entries = 0;
  std::uint64_t nochain_stack_entries = 0;
  std::uint64_t n_fwd_AD_passes = 0;
  std::uint64_t n_fwd_no_AD_passes = 0;
};

// A section's name and the thread that ran it.
using profile_key = std::pair<std::string, std::thread::id>;

namespace internal {
struct hash_profile_key {
  std::size_t operator()(const profile_key& key) const {
    const std::size_t h1 = std::hash<std::string>()(key.first);
    const std::size_t h2 = std::hash<std::thread::id>()(key.second);
    // Boost's hash_combine mixing step.
    return h1 ^ (h2 + 0x9e3779b97f4a7c15ULL + (h1 << 6) + (h1 >> 2));
  }
};

struct equal_profile_key {
  bool operator()(const profile_key& a, const profile_key& b) const {
    return a.first == b.first && a.second == b.second;
  }
};
}  // namespace internal

using profile_map = tbb::concurrent_unordered_map<profile_key, profile_info,
                                                  internal::hash_profile_key,
                                                  internal::equal_profile_key>;

}  // namespace math
}  // namespace velk

#endif
