#ifndef VELK_CMDLINE_ARGUMENTS_ARG_SEED_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_SEED_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace cmdvelk {

namespace internal {
// The clock seed at a UTC time: the whole milliseconds since 1400-01-01
// 00:00 UTC, Boost's calendar origin, keeping the low 32 bits.
unsigned int clock_seed(const boost::posix_time::ptime& utc_now);
}  // namespace internal

// The random seed: 0 to 2^32 - 1, or -1 (the default) for a seed drawn
// from the clock. The draw happens once, when the tree is built, whether or
// not a seed is given; while the value is -1 the tree prints the drawn seed
// (still marked " (Default)"), while the record form writes -1.
class arg_seed : public singleton_argument<long long> {
 public:
  // Raises std::runtime_error when the clock cannot be read as UTC.
  arg_seed();

  bool is_valid(const long long& value) override {
    return (value >= 0 && value <= 4294967295LL) || value == default_value_;
  }

  std::string print_value() override;

  unsigned int drawn_value() const { return drawn_value_; }

  // The seed the run uses: the drawn value while the value is the default,
  // else the value itself.
  unsigned int seed() const {
    return value_ == default_value_ ? drawn_value_
                                    : static_cast<unsigned int>(value_);
  }

 private:
  unsigned int drawn_value_;
};

}  // namespace cmdvelk

#endif
