/*
 * Builds the "optimize" method as a group of the algorithm list, the Jacobian switch and the
 * iteration settings.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_OPTIMIZE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_OPTIMIZE_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/arguments/arg_optimize_algo.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Point estimation at the mode.
class arg_optimize : public categorical_argument {
 public:
  arg_optimize() : categorical_argument("optimize", "Point estimation") {
    add(std::make_unique<arg_optimize_algo>());
    // The same switch defaults to true in arg_laplace and arg_log_prob. With false the density is
    // maximized without the change-of-variables term, so the mode can differ from the one on the
    // unconstrained scale.
    add(std::make_unique<arg_single_bool>(
        "jacobian",
        "When true, include change-of-variables adjustment for constraining "
        "parameter transforms",
        false));
    add(std::make_unique<arg_single_int_pos>(
        "iter", "Total number of iterations", 2000));
    add(std::make_unique<arg_single_bool>(
        "save_iterations", "Stream optimization progress to output?", false));
  }
};

}  // namespace cmdvelk

#endif
