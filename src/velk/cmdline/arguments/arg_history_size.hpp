/*
 * Defines an integer leaf that arg_lbfgs adds after the settings it inherits.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_HISTORY_SIZE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_HISTORY_SIZE_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// The L-BFGS history length.
class arg_history_size : public singleton_argument<int> {
 public:
  arg_history_size()
      : singleton_argument<int>("history_size",
                                "Amount of history to keep for L-BFGS", 5, "5",
                                "0 < history_size") {}

  // Keep this in step with the range text above: 1 passes, 0 and negative values fail.
  bool is_valid(const int& value) override { return value > 0; }
};

}  // namespace cmdvelk

#endif
