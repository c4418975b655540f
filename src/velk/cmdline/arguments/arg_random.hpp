/*
 * Groups the seed under the word random; run_seed in command.cpp looks it up as random, seed and
 * casts it to arg_seed.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_RANDOM_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_RANDOM_HPP

#include <velk/cmdline/arguments/arg_seed.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// The random-number configuration.
class arg_random : public categorical_argument {
 public:
  arg_random() : categorical_argument("random", "Random number configuration") {
    add(std::make_unique<arg_seed>());
  }
};

}  // namespace cmdvelk

#endif
