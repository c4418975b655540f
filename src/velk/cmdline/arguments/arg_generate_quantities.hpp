/*
 * Builds the "generate_quantities" method as a group that pairs the file of earlier draws with the
 * number of chains.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_GENERATE_QUANTITIES_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_GENERATE_QUANTITIES_HPP

#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/arguments/arg_generate_quantities_fitted_params.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Generated quantities for the draws of an earlier run.
class arg_generate_quantities : public categorical_argument {
 public:
  arg_generate_quantities()
      : categorical_argument("generate_quantities",
                             "Generate quantities of interest") {
    // The path starts out empty, so unlike num_chains, with its default of 1, it names nothing
    // usable until the user sets it.
    add(std::make_unique<arg_generate_quantities_fitted_params>());
    add(std::make_unique<arg_single_int_pos>("num_chains", "Number of chains",
                                             1));
  }
};

}  // namespace cmdvelk

#endif
