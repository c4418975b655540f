// The clock seed drawn when the tree is built, and how the tree shows it.

#include "cmdline_harness.hpp"

#include <velk/cmdline/arguments/arg_random.hpp>
#include <velk/cmdline/arguments/arg_seed.hpp>
#include <velk/cmdline/get_arg.hpp>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

using boost::posix_time::ptime;

// Converts milliseconds since the Unix epoch to a ptime.
ptime unix_ms(long long ms) {
  return ptime(boost::gregorian::date(1970, 1, 1)) +
         boost::posix_time::milliseconds(ms);
}

TEST(arg_seed, clock_seed_counts_milliseconds_since_1400_modulo_2_to_32) {
  // For the first case the count is 1700000000000 + 17987443200000 = 19687443200000, and the
  // remainder modulo 2^32 is 3608082432. The Unix epoch itself gives 120164352.
  const long long offset = 17987443200000LL;  // 1400-01-01 to 1970-01-01
  const struct {
    ptime when;
    unsigned int seed;
  } cases[] = {
      {unix_ms(1700000000000LL), 3608082432u},
      {unix_ms(0), static_cast<unsigned int>(offset % 4294967296LL)},
      {ptime(boost::gregorian::date(1400, 1, 1)), 0u},
      // Microseconds are truncated to whole milliseconds.
      {unix_ms(1700000000000LL) + boost::posix_time::microseconds(999),
       3608082432u},
      // 2^32 ms later the seed repeats.
      {unix_ms(1700000000000LL + 4294967296LL), 3608082432u},
      {unix_ms(1700000000001LL), 3608082433u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.seed, cmdvelk::internal::clock_seed(c.when))
        << boost::posix_time::to_simple_string(c.when);
}

TEST(arg_seed, is_drawn_from_the_clock_when_built) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  const auto ms_now = [] {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch())
        .count();
  };
  // The two clock reads must enclose the construction, as the seed is drawn there. They count from
  // the Unix epoch in UTC, so a draw from local time would miss the window wherever the zone has
  // an offset.
  const long long before = ms_now();
  cmdvelk::arg_seed seed;
  const long long after = ms_now();
  // The seed is the low 32 bits of a count that lies between the two reads;
  // the difference wraps like the seed does.
  const unsigned int low = cmdvelk::internal::clock_seed(unix_ms(before));
  // Unsigned subtraction keeps the check valid across a wrap: with low at 4294967295 and a drawn
  // value of 1, the difference is 2.
  EXPECT_LE(seed.drawn_value() - low,
            static_cast<unsigned int>(after - before));
  // The value stays at -1, which marks the default, while seed() resolves it to the drawn number.
  EXPECT_EQ(-1, seed.value());
  EXPECT_EQ(seed.drawn_value(), seed.seed());
}

// An explicit seed=-1 counts as the default. The largest seed, 4294967295, must stay distinct from
// it although -1 cast to unsigned int gives the same number.
TEST(arg_seed, prints_the_seed_in_use_but_records_the_value) {
  const struct {
    std::vector<std::string> words;
    bool is_default;
  } cases[] = {
      {{"sample"}, true},
      {{"sample", "random", "seed=-1"}, true},
      {{"sample", "random", "seed=0"}, false},
      {{"sample", "random", "seed=4294967295"}, false},
  };
  for (const auto& c : cases) {
    velk_test::parsed_tree t;
    ASSERT_EQ(0, t.parse(c.words).code);
    // The cast is unchecked, so the path must lead to the seed argument.
    auto* seed = static_cast<cmdvelk::arg_seed*>(
        cmdvelk::get_arg(t.parser, "random", "seed"));
    const unsigned int used = c.is_default
                                  ? seed->drawn_value()
                                  : static_cast<unsigned int>(seed->value());
    EXPECT_EQ(used, seed->seed());
    // The leading newline ties the match to a "random" that starts a line.
    const std::string line = "\nrandom\n  seed = " + std::to_string(used) +
                             (c.is_default ? " (Default)\n" : "\n");
    EXPECT_NE(std::string::npos, t.printed().find(line)) << t.printed();

    // The structured record receives -1 for a default seed, where the printed text shows the drawn
    // one.
    velk_test::recording_structured_writer records;
    t.parser.arg("random")->print(records);
    EXPECT_EQ((std::vector<std::string>{
                  "begin random",
                  "long long seed " + std::to_string(seed->value()), "end"}),
              records.events);
  }
}

}  // namespace
