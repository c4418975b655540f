#ifndef VELK_CMDLINE_ARGUMENTS_ARG_FIXED_PARAM_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_FIXED_PARAM_HPP

#include <velk/cmdline/unvalued_argument.hpp>

namespace cmdvelk {

// The sampler that keeps the initial values.
class arg_fixed_param : public unvalued_argument {
 public:
  arg_fixed_param()
      : unvalued_argument("fixed_param", "Fixed Parameter Sampler") {}
};

}  // namespace cmdvelk

#endif
