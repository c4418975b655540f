/*
 * Declares an empty group; a word that neither asks for help nor repeats its name is left for the
 * parent.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_MEANFIELD_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_MEANFIELD_HPP

#include <velk/cmdline/categorical_argument.hpp>

namespace cmdvelk {

// The mean-field Gaussian family.
class arg_variational_meanfield : public categorical_argument {
 public:
  arg_variational_meanfield()
      : categorical_argument("meanfield", "mean-field approximation") {}
};

}  // namespace cmdvelk

#endif
