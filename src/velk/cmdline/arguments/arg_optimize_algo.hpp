/*
 * Builds the list from which one optimization algorithm is picked by name.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_OPTIMIZE_ALGO_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_OPTIMIZE_ALGO_HPP

#include <velk/cmdline/arguments/arg_bfgs.hpp>
#include <velk/cmdline/arguments/arg_lbfgs.hpp>
#include <velk/cmdline/arguments/arg_newton.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The optimization algorithm.
class arg_optimize_algo : public list_argument {
 public:
  arg_optimize_algo() : list_argument("algorithm", "Optimization algorithm") {
    add(std::make_unique<arg_bfgs>());
    // The true marks the default. This entry derives from arg_bfgs, so it takes the same
    // tolerances plus history_size.
    add(std::make_unique<arg_lbfgs>(), true);
    add(std::make_unique<arg_newton>());
  }
};

}  // namespace cmdvelk

#endif
