/*
 * Declares the integer setting that limits digits in output, with its own range check; command
 * applies it to the profiling table when it is not negative.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_OUTPUT_SIG_FIGS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_OUTPUT_SIG_FIGS_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// Significant figures of the output files; -1 keeps the stream's six.
class arg_output_sig_figs : public singleton_argument<int> {
 public:
  arg_output_sig_figs()
      : singleton_argument<int>(
            "sig_figs",
            "The number of significant figures used for the output CSV files.",
            -1, "-1",
            "0 <= integer <= 18 or -1 to use the default number of significant "
            "figures") {}

  bool is_valid(const int& value) override {
    // 0 and 18 pass, 19 and -2 fail; -1 gets in only as the default.
    return (value >= 0 && value <= 18) || value == default_value_;
  }
};

}  // namespace cmdvelk

#endif
