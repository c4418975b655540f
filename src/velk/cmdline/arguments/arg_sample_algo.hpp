/*
 * Offers the sampling algorithms as a list of alternatives, hmc and the fixed-parameter sampler,
 * each an argument object owned by the list.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_SAMPLE_ALGO_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_SAMPLE_ALGO_HPP

#include <velk/cmdline/arguments/arg_fixed_param.hpp>
#include <velk/cmdline/arguments/arg_hmc.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The sampling algorithm.
class arg_sample_algo : public list_argument {
 public:
  arg_sample_algo() : list_argument("algorithm", "Sampling algorithm") {
    // Only hmc is added with the flag true.
    add(std::make_unique<arg_hmc>(), true);
    add(std::make_unique<arg_fixed_param>());
  }
};

}  // namespace cmdvelk

#endif
