/*
 * Defines an integer leaf whose one accepted value is its default.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_NUM_THREADS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_NUM_THREADS_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// This build runs on one thread.
class arg_num_threads : public singleton_argument<int> {
 public:
  arg_num_threads()
      : singleton_argument<int>(
            "num_threads",
            "Number of threads available to the program. To use this argument, "
            "re-compile this model with VELK_THREADS=true.",
            1, "1", "num_threads == 1") {}

  // Anything but 1 is refused, so "num_threads=4" makes the parse fail instead of running on one
  // thread unnoticed.
  bool is_valid(const int& value) override { return value == 1; }
};

}  // namespace cmdvelk

#endif
