/*
 * Builds the "log_prob" method as a group of two parameter files, one for each scale, and the
 * Jacobian switch.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_LOG_PROB_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_LOG_PROB_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arguments/arg_log_prob_constrained_params.hpp>
#include <velk/cmdline/arguments/arg_log_prob_unconstrained_params.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// The log density and its gradient at given parameter values.
class arg_log_prob : public categorical_argument {
 public:
  arg_log_prob()
      : categorical_argument("log_prob",
                             "Return the log density up to a constant and its "
                             "gradients, given supplied parameters") {
    // The two files are independent entries that both start out empty, so a rule on giving both or
    // neither has to live in the code that reads them.
    add(std::make_unique<arg_log_prob_unconstrained_params>());
    add(std::make_unique<arg_log_prob_constrained_params>());
    add(std::make_unique<arg_single_bool>(
        "jacobian",
        "When true, include change-of-variables adjustment for constraining "
        "parameter transforms",
        true));
  }
};

}  // namespace cmdvelk

#endif
