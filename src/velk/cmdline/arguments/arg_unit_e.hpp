/*
 * Declares the unit metric as a bare word that is chosen by name and takes no value.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_UNIT_E_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_UNIT_E_HPP

#include <velk/cmdline/unvalued_argument.hpp>

namespace cmdvelk {

// The unit metric.
class arg_unit_e : public unvalued_argument {
 public:
  arg_unit_e()
      : unvalued_argument("unit_e", "Euclidean manifold with unit metric") {}
};

}  // namespace cmdvelk

#endif
