/*
 * Checks the text of the version and of the build flags, sent through a stream writer; the version
 * also goes to a structured writer that records its events.
 */
#include "cmdline_harness.hpp"

#include <velk/cmdline/write_velk.hpp>
#include <velk/cmdline/write_velk_flags.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(write_velk, version_lines_and_members) {
  std::ostringstream out;
  velk::callbacks::stream_writer w(out, "# ");
  cmdvelk::write_velk(w);
  EXPECT_EQ(
      "# velk_version_major = 1\n"
      "# velk_version_minor = 0\n"
      "# velk_version_patch = 0\n",
      out.str());

  // The structured form uses other keys, with "version" last, and passes each part as a string,
  // not a number.
  velk_test::recording_structured_writer records;
  cmdvelk::write_velk(records);
  EXPECT_EQ((std::vector<std::string>{"string velk_major_version 1",
                                      "string velk_minor_version 0",
                                      "string velk_patch_version 0"}),
            records.events);
}

TEST(write_velk_flags, five_build_flags) {
  std::ostringstream out;
  // Without a prefix argument the lines start directly with the flag name.
  velk::callbacks::stream_writer w(out);
  cmdvelk::write_velk_flags(w);
  EXPECT_EQ(
      "VELK_THREADS=false\n"
      "VELK_MPI=false\n"
      "VELK_OPENCL=false\n"
      "VELK_NO_RANGE_CHECKS=false\n"
      "VELK_CPP_OPTIMS=false\n",
      out.str());
}

}  // namespace
