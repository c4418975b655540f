/*
 * Builds the "nuts" group around its one setting, the tree depth.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_NUTS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_NUTS_HPP

#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// The No-U-Turn sampler.
class arg_nuts : public categorical_argument {
 public:
  arg_nuts() : categorical_argument("nuts", "The No-U-Turn Sampler") {
    // A tree of depth 10 takes at most 2^10 - 1 = 1023 leapfrog steps per draw.
    add(std::make_unique<arg_single_int_pos>("max_depth", "Maximum tree depth",
                                             10));
  }
};

}  // namespace cmdvelk

#endif
