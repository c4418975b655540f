/*
 * Writes the profile registry as comma-separated rows under a fixed header, whose column order the
 * row output has to match.
 */
#include <velk/cmdline/write_profiling.hpp>

namespace cmdvelk {

void write_profiling(std::ostream& output,
                     const velk::math::profile_map& profiles) {
  output << "name,thread_id,total_time,forward_time,reverse_time,chain_stack,"
            "no_chain_stack,autodiff_calls,no_autodiff_calls"
         << std::endl;
  for (const auto& entry : profiles) {
    const velk::math::profile_info& info = entry.second;
    // The key is a name and thread id pair; the total is added up here, so 0.2 forward and 0.3
    // reverse print 0.5.
    output << entry.first.first << "," << entry.first.second << ","
           << info.fwd_pass_time + info.rev_pass_time << ","
           << info.fwd_pass_time << "," << info.rev_pass_time << ","
           << info.chain_stack_entries << "," << info.nochain_stack_entries
           << "," << info.n_fwd_AD_passes << "," << info.n_fwd_no_AD_passes
           << std::endl;
  }
}

}  // namespace cmdvelk
