#ifndef VELK_CMDLINE_ARGUMENTS_ARG_NEWTON_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_NEWTON_HPP

#include <velk/cmdline/categorical_argument.hpp>

namespace cmdvelk {

// Newton's method, which has no settings of its own.
class arg_newton : public categorical_argument {
 public:
  arg_newton() : categorical_argument("newton", "Newton's method") {}
};

}  // namespace cmdvelk

#endif
