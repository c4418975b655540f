/*
 * Defines a leaf without a value, which arg_metric offers as the default among its three metrics.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_DIAG_E_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_DIAG_E_HPP

#include <velk/cmdline/unvalued_argument.hpp>

namespace cmdvelk {

// The diagonal metric.
class arg_diag_e : public unvalued_argument {
 public:
  arg_diag_e()
      : unvalued_argument("diag_e", "Euclidean manifold with diag metric") {}
};

}  // namespace cmdvelk

#endif
