/*
 * Declares a choice without settings: an empty group, whose help prints the name and description
 * and lists no subarguments.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_FULLRANK_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_FULLRANK_HPP

#include <velk/cmdline/categorical_argument.hpp>

namespace cmdvelk {

// The full-rank Gaussian family.
class arg_variational_fullrank : public categorical_argument {
 public:
  arg_variational_fullrank()
      : categorical_argument("fullrank", "full-rank covariance") {}
};

}  // namespace cmdvelk

#endif
