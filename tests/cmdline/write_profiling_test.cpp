/*
 * Checks the profiling table: a header line, written even when there are no records, then one
 * comma-separated line per entry of the profile map.
 */
#include <velk/cmdline/write_profiling.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string header
    = "name,thread_id,total_time,forward_time,reverse_time,chain_stack,"
      "no_chain_stack,autodiff_calls,no_autodiff_calls\n";

TEST(write_profiling, header_then_one_line_per_record) {
  velk::math::profile_map profiles;
  std::ostringstream empty;
  cmdvelk::write_profiling(empty, profiles);
  EXPECT_EQ(header, empty.str());

  velk::math::profile_info info;
  info.fwd_pass_time = 1.5;
  info.rev_pass_time = 0.25;
  info.chain_stack_entries = 3;
  info.nochain_stack_entries = 4;
  info.n_fwd_AD_passes = 2;
  info.n_fwd_no_AD_passes = 1;
  profiles.emplace(velk::math::profile_key{"glm", std::thread::id()}, info);
  std::ostringstream out;
  // Times follow the stream's precision. The total is 1.5 + 0.25 = 1.75, which prints as 1.8 at
  // two digits, while 0.25 is unchanged.
  out.precision(2);
  cmdvelk::write_profiling(out, profiles);
  EXPECT_EQ(header
                + "glm,thread::id of a non-executing thread,1.8,1.5,0.25,3,4,"
                  "2,1\n",
            out.str());
}

TEST(write_profiling, thread_ids_in_their_standard_text) {
  velk::math::profile_map profiles;
  profiles.emplace(
      velk::math::profile_key{"lp", std::this_thread::get_id()},
      velk::math::profile_info{});
  // The text of a thread id depends on the platform, so the expected line is built by streaming
  // the same id.
  std::ostringstream id;
  id << std::this_thread::get_id();
  std::ostringstream out;
  cmdvelk::write_profiling(out, profiles);
  EXPECT_EQ(header + "lp," + id.str() + ",0,0,0,0,0,0,0\n", out.str());
}

}  // namespace
