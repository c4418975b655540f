/*
 * Checks how stream_logger routes messages to the five streams it is built on. Table cases log one
 * message each, as a string or as a stream, and every buffer is then inspected for text and flush
 * count. A second test gives several levels the same stream and checks that lines keep the order
 * of the calls.
 */
#include <velk/callbacks/stream_logger.hpp>

#include "counting_buffer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velk::callbacks::logger;
using velk::callbacks::stream_logger;

// The values 0 to 4 index the buffers and follow the order of the logger's constructor arguments,
// so the order must not change.
enum level { debug, info, warn, error, fatal };

struct level_case {
  const char* label;
  level target;
  std::function<void(logger&)> log;
  std::string expected;
};

TEST(stream_logger, each_level_writes_one_flushed_line_to_its_stream) {
  std::stringstream lines_buffer("first\nsecond");
  // Inserting an empty stream's rdbuf() would set failbit on the target and lose the newline; the
  // empty case expects the newline to arrive.
  std::stringstream empty_buffer;
  // Five cases log this same stream and each expects the full text, so logging it must not use it
  // up.
  auto* lines = &lines_buffer;
  auto* empty = &empty_buffer;
  const std::vector<level_case> cases = {
      {"debug string", debug, [](logger& l) { l.debug("d"); }, "d\n"},
      {"debug stream", debug, [&](logger& l) { l.debug(*lines); },
       "first\nsecond\n"},
      {"info string", info, [](logger& l) { l.info("Iteration: 1"); },
       "Iteration: 1\n"},
      {"info stream", info, [&](logger& l) { l.info(*lines); },
       "first\nsecond\n"},
      {"warn string", warn, [](logger& l) { l.warn("w"); }, "w\n"},
      {"warn stream", warn, [&](logger& l) { l.warn(*lines); },
       "first\nsecond\n"},
      {"error string", error, [](logger& l) { l.error("e"); }, "e\n"},
      {"error stream", error, [&](logger& l) { l.error(*lines); },
       "first\nsecond\n"},
      {"fatal string", fatal, [](logger& l) { l.fatal("f"); }, "f\n"},
      {"fatal stream", fatal, [&](logger& l) { l.fatal(*lines); },
       "first\nsecond\n"},
      {"empty string", info, [](logger& l) { l.info(""); }, "\n"},
      {"empty stream", error, [&](logger& l) { l.error(*empty); }, "\n"},
  };
  for (const auto& c : cases) {
    std::array<velk_test::counting_buffer, 5> buffers;
    std::ostream d(&buffers[debug]), i(&buffers[info]), w(&buffers[warn]),
        e(&buffers[error]), f(&buffers[fatal]);
    stream_logger log(d, i, w, e, f);
    c.log(log);
    for (int k = debug; k <= fatal; ++k) {
      const bool mine = k == c.target;
      EXPECT_EQ(mine ? c.expected : "", buffers[k].str())
          << c.label << ", stream " << k;
      // One flush per message, not per newline: "first\nsecond\n" still counts 1.
      EXPECT_EQ(mine ? 1 : 0, buffers[k].flushes)
          << c.label << ", stream " << k;
    }
  }
}

TEST(stream_logger, levels_may_share_a_stream) {
  std::ostringstream out;
  std::ostringstream err;
  stream_logger log(out, out, out, err, err);
  log.info("Gradient evaluation took 0.1 seconds");
  log.warn("careful");
  log.error("bad");
  log.debug("detail");
  log.fatal("worse");
  EXPECT_EQ("Gradient evaluation took 0.1 seconds\ncareful\ndetail\n",
            out.str());
  EXPECT_EQ("bad\nworse\n", err.str());
}

}  // namespace
