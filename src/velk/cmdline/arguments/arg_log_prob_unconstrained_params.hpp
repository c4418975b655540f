/*
 * Defines a text leaf for the "log_prob" method, the counterpart of constrained_params: its values
 * are on the unconstrained scale, where a parameter is not held within bounds.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_LOG_PROB_UNCONSTRAINED_PARAMS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_LOG_PROB_UNCONSTRAINED_PARAMS_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// A file of unconstrained parameter values.
class arg_log_prob_unconstrained_params
    : public singleton_argument<std::string> {
 public:
  arg_log_prob_unconstrained_params()
      : singleton_argument<std::string>(
            "unconstrained_params",
            "Input file (JSON or R dump) of parameter values on unconstrained "
            "scale",
            "", "\"\"", "Path to existing file") {}
};

}  // namespace cmdvelk

#endif
