/*
 * Turns the clock into a 32-bit seed and fixes it while the argument is constructed, so later
 * calls of seed() agree.
 */
#include <velk/cmdline/arguments/arg_seed.hpp>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace cmdvelk {

namespace internal {

unsigned int clock_seed(const boost::posix_time::ptime& utc_now) {
  const boost::posix_time::ptime origin(boost::gregorian::date(1400, 1, 1));
  // total_milliseconds truncates, and the span is positive for any date the
  // calendar accepts.
  const long long ms = (utc_now - origin).total_milliseconds();
  // The seed wraps every 2^32 ms, about 49.7 days: a span of 4294967301 ms gives 5. Runs started
  // in the same millisecond draw the same seed.
  return static_cast<unsigned int>(ms & 0xFFFFFFFFLL);
}

}  // namespace internal

arg_seed::arg_seed()
    : singleton_argument<long long>(
          "seed", "Random number generator seed", -1, "-1",
          "non-negative integer < 4294967296  or -1 to generate seed from "
          "system time"),
      drawn_value_(internal::clock_seed(
          boost::posix_time::microsec_clock::universal_time())) {}

std::string arg_seed::print_value() { return std::to_string(seed()); }

}  // namespace cmdvelk
