/*
 * Declares the integer setting called refresh, 100 by default, with a lower bound only.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_REFRESH_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_REFRESH_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// The period of progress lines.
class arg_refresh : public singleton_argument<int> {
 public:
  arg_refresh()
      : singleton_argument<int>("refresh",
                                "Number of iterations between screen updates",
                                100, "100", "0 <= refresh") {}

  // Zero passes, as does 100; -1 is refused, with no exception for a sentinel.
  bool is_valid(const int& value) override { return value >= 0; }
};

}  // namespace cmdvelk

#endif
