#ifndef VELK_CMDLINE_ARGUMENTS_ARG_GENERATE_QUANTITIES_FITTED_PARAMS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_GENERATE_QUANTITIES_FITTED_PARAMS_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// The output CSV file of an earlier run, whose draws are read back.
class arg_generate_quantities_fitted_params
    : public singleton_argument<std::string> {
 public:
  arg_generate_quantities_fitted_params()
      : singleton_argument<std::string>(
            "fitted_params",
            "Input file of sample of fitted parameter values for model "
            "conditioned on data",
            "", "\"\"", "Path to existing file") {}
};

}  // namespace cmdvelk

#endif
