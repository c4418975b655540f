/*
 * Describes the pathfinder method as an extension of arg_lbfgs. The base constructor runs first,
 * so anything it adds comes ahead of what this constructor appends; the body then replaces the
 * inherited name and description.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_PATHFINDER_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_PATHFINDER_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/arguments/arg_lbfgs.hpp>

#include <memory>

namespace cmdvelk {

// Pathfinder: the L-BFGS settings it runs each path with, then its own.
class arg_pathfinder : public arg_lbfgs {
 public:
  arg_pathfinder() {
    // The base constructor has already set both strings, so they are overwritten here; without
    // this the group would answer to the name arg_lbfgs gave it.
    name_ = "pathfinder";
    description_ = "Pathfinder algorithm";
    const char* calculate_lp_description =
        "If true, individual pathfinders lp calculations are calculated and "
        "returned with the output. If false, each pathfinder will only  "
        "calculate "
        "the lp values needed for the elbo calculation. If false, psis "
        "resampling cannot be performed and the algorithm returns num_paths * "
        "num_draws samples. The output will still contain any lp values used "
        "when calculating ELBO scores within LBFGS iterations.";
    add(std::make_unique<arg_single_int_pos>(
        "num_psis_draws", "Number of draws from PSIS sample", 1000));
    add(std::make_unique<arg_single_int_pos>(
        "num_paths", "Number of single pathfinders", 4));
    add(std::make_unique<arg_single_bool>(
        "save_single_paths", "Output single-path pathfinder draws as CSV",
        false));
    // With the defaults, turning this off returns 4 * 1000 = 4000 draws, the product of num_paths
    // and num_draws. By the help text of calculate_lp, setting that one to false has the same
    // effect.
    add(std::make_unique<arg_single_bool>(
        "psis_resample",
        "If true, perform psis resampling on samples returned from individual "
        "pathfinders. If false, returns num_paths * num_draws samples",
        true));
    add(std::make_unique<arg_single_bool>("calculate_lp",
                                          calculate_lp_description, true));
    add(std::make_unique<arg_single_int_pos>(
        "max_lbfgs_iters", "Maximum number of LBFGS iterations", 1000));
    add(std::make_unique<arg_single_int_pos>(
        "num_draws", "Number of approximate posterior draws", 1000));
    add(std::make_unique<arg_single_int_pos>(
        "num_elbo_draws", "Number of Monte Carlo draws to evaluate ELBO", 25));
  }
};

}  // namespace cmdvelk

#endif
