/*
 * Describes the variational method: the family to fit, iteration and draw limits, step-size scale
 * with its adaptation, and the convergence test. The constructor assembles the subtree in the
 * order it prints.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_HPP

#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/arg_single_real_pos.hpp>
#include <velk/cmdline/arguments/arg_variational_adapt.hpp>
#include <velk/cmdline/arguments/arg_variational_algo.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Automatic differentiation variational inference.
class arg_variational : public categorical_argument {
 public:
  arg_variational()
      : categorical_argument("variational", "Variational inference") {
    add(std::make_unique<arg_variational_algo>());
    // The nested adapt group has an iter too, and the group being parsed decides: variational
    // iter=20 sets this one, variational adapt iter=20 the other.
    add(std::make_unique<arg_single_int_pos>(
        "iter", "Maximum number of ADVI iterations.", 10000));
    add(std::make_unique<arg_single_int_pos>(
        "grad_samples",
        "Number of Monte Carlo draws for computing the gradient.", 1));
    add(std::make_unique<arg_single_int_pos>(
        "elbo_samples", "Number of Monte Carlo draws for estimate of ELBO.",
        100));
    add(std::make_unique<arg_single_real_pos>(
        "eta", "Stepsize scaling parameter.", 1));
    add(std::make_unique<arg_variational_adapt>());
    add(std::make_unique<arg_single_real_pos>(
        "tol_rel_obj", "Relative tolerance parameter for convergence.", 0.01));
    // With the defaults the ELBO is evaluated at most about 10000 / 100 = 100 times.
    add(std::make_unique<arg_single_int_pos>(
        "eval_elbo", "Number of iterations between ELBO evaluations", 100));
    add(std::make_unique<arg_single_int_pos>(
        "output_samples",
        "Number of approximate posterior output draws to save.", 1000));
  }
};

}  // namespace cmdvelk

#endif
