#ifndef VELK_CMDLINE_WRITE_PROFILING_HPP
#define VELK_CMDLINE_WRITE_PROFILING_HPP

#include <velk/math/profile_info.hpp>

#include <ostream>

namespace cmdvelk {

// The profiling table: the header line, then one line per registry entry
// in the registry's order, each flushed: name, thread id, total, forward
// and reverse time (seconds, at the stream's precision), then the counts
// of chain-stack and no-chain-stack entries, of calls with and of calls
// without automatic differentiation.
void write_profiling(std::ostream& output,
                     const velk::math::profile_map& profiles);

}  // namespace cmdvelk

#endif
