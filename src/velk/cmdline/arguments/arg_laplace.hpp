/*
 * Builds the "laplace" method as a group of the mode to approximate at, the number of draws and
 * two switches.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_LAPLACE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_LAPLACE_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arg_single_int_nonneg.hpp>
#include <velk/cmdline/arg_single_string.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Draws from a normal approximation at a mode.
class arg_laplace : public categorical_argument {
 public:
  arg_laplace()
      : categorical_argument("laplace", "Sample from a Laplace approximation") {
    add(std::make_unique<arg_single_string>(
        "mode",
        "A specification of a mode on the constrained scale for all model "
        "parameters, either in JSON or CSV format."));
    // The default is true here but false in arg_optimize. For a model with constrained parameters,
    // a mode found with the default optimize settings therefore belongs to another density than
    // the one approximated here, unless one of the two switches is changed.
    add(std::make_unique<arg_single_bool>(
        "jacobian",
        "When true, include change-of-variables adjustment for constraining "
        "parameter transforms.",
        true));
    add(std::make_unique<arg_single_int_nonneg>(
        "draws", "Number of draws from the laplace approximation", 1000));
    add(std::make_unique<arg_single_bool>(
        "calculate_lp",
        "If true, calculate the log probability of the model at each draw.",
        true));
  }
};

}  // namespace cmdvelk

#endif
