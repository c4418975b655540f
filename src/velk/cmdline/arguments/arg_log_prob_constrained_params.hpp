/*
 * Defines a text leaf for the "log_prob" method, naming a file whose values are on the constrained
 * scale and so have to respect the bounds of each parameter, for example a positive scale.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_LOG_PROB_CONSTRAINED_PARAMS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_LOG_PROB_CONSTRAINED_PARAMS_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// A file of constrained parameter values.
class arg_log_prob_constrained_params : public singleton_argument<std::string> {
 public:
  arg_log_prob_constrained_params()
      : singleton_argument<std::string>("constrained_params",
                                        "Input file (JSON or R dump) of "
                                        "parameter values on constrained scale",
                                        "", "\"\"", "Path to existing file") {}
};

}  // namespace cmdvelk

#endif
