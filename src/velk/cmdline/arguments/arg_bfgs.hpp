/*
 * Builds the "bfgs" group from positive real settings. arg_lbfgs derives from it and runs this
 * constructor before renaming itself, so a setting added or changed here shows up in both
 * algorithms.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_BFGS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_BFGS_HPP

#include <velk/cmdline/arg_single_real_pos.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// BFGS: the six line-search and convergence settings.
class arg_bfgs : public categorical_argument {
 public:
  arg_bfgs() : categorical_argument("bfgs", "BFGS with linesearch") {
    add(std::make_unique<arg_single_real_pos>(
        "init_alpha", "Line search step size for first iteration", 0.001));
    add(std::make_unique<arg_single_real_pos>(
        "tol_obj",
        "Convergence tolerance on absolute changes in objective function value",
        1e-12));
    // The relative tolerances default to 10000 and 1e7 while the absolute ones lie at 1e-12 and
    // 1e-8, so the two kinds are not on one scale.
    add(std::make_unique<arg_single_real_pos>(
        "tol_rel_obj",
        "Convergence tolerance on relative changes in objective function value",
        10000));
    add(std::make_unique<arg_single_real_pos>(
        "tol_grad", "Convergence tolerance on the norm of the gradient", 1e-8));
    add(std::make_unique<arg_single_real_pos>(
        "tol_rel_grad",
        "Convergence tolerance on the relative norm of the gradient", 1e7));
    add(std::make_unique<arg_single_real_pos>(
        "tol_param", "Convergence tolerance on changes in parameter value",
        1e-8));
  }
};

}  // namespace cmdvelk

#endif
