// The chain engine: one stream per (seed, stream), and Boost's own
// four-identifier seeding with nothing discarded.

#include <velk/services/util/make_chain_rng.hpp>

#include <boost/random/mixmax.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using velk::services::util::make_chain_rng;

// Compares chain engines by their first eight outputs, taking the engine by value so that the
// draws advance only a copy; a discarded draw or a different seeding would change the list.
std::vector<std::uint64_t> first_draws(boost::random::mixmax rng, int n = 8) {
  std::vector<std::uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(rng());
  return out;
}

TEST(MakeChainRng, IsBoostsFourIdentifierEngineWithNothingDiscarded) {
  // The seed is the third identifier and the stream the fourth, after the fixed 0 and 1.
  EXPECT_EQ(first_draws(make_chain_rng(1234, 3)),
            first_draws(boost::random::mixmax(0, 1, 1234, 3)));
}

TEST(MakeChainRng, SameSeedAndStreamRepeatOtherStreamsDiffer) {
  EXPECT_EQ(first_draws(make_chain_rng(42, 1)),
            first_draws(make_chain_rng(42, 1)));
  // Varies one argument at a time, first the stream and then the seed.
  EXPECT_NE(first_draws(make_chain_rng(42, 1)),
            first_draws(make_chain_rng(42, 2)));
  EXPECT_NE(first_draws(make_chain_rng(42, 1)),
            first_draws(make_chain_rng(43, 1)));
}

TEST(MakeChainRng, ExtremeSeedsAreOrdinaryStreams) {
  // The largest 32-bit value must reach the engine unchanged in both positions.
  const std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(first_draws(make_chain_rng(0, 0)),
            first_draws(boost::random::mixmax(0, 1, 0, 0)));
  EXPECT_EQ(first_draws(make_chain_rng(top, top)),
            first_draws(boost::random::mixmax(0, 1, top, top)));
  EXPECT_NE(first_draws(make_chain_rng(0, 0)),
            first_draws(make_chain_rng(top, 0)));
}

}  // namespace
