/*
 * Defines a leaf without a value: naming it in the metric list, as "metric=dense_e", is the whole
 * setting.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_DENSE_E_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_DENSE_E_HPP

#include <velk/cmdline/unvalued_argument.hpp>

namespace cmdvelk {

// The dense metric.
class arg_dense_e : public unvalued_argument {
 public:
  arg_dense_e()
      : unvalued_argument("dense_e", "Euclidean manifold with dense metric") {}
};

}  // namespace cmdvelk

#endif
