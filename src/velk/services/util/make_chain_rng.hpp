#ifndef VELK_SERVICES_UTIL_MAKE_CHAIN_RNG_HPP
#define VELK_SERVICES_UTIL_MAKE_CHAIN_RNG_HPP

#include <boost/random/mixmax.hpp>

#include <cstdint>

namespace velk {
namespace services {
namespace util {

// The engine of one chain or path: mixmax (N = 17) seeded by its
// four-identifier constructor with (cluster 0, machine 1, run seed, stream),
// so that each (seed, stream) pair names its own non-overlapping stream.
// Nothing is discarded after seeding: the first draw belongs to the first
// consumer, which keeps runs reproducible draw for draw.
inline boost::random::mixmax make_chain_rng(std::uint32_t seed,
                                            std::uint32_t stream) {
  return boost::random::mixmax(0, 1, seed, stream);
}

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
