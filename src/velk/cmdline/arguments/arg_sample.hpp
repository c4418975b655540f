/*
 * Describes the sample method: run lengths, thinning, adaptation, algorithm and chain count. The
 * constructor builds the whole subtree, and the order of its calls is the order in which the
 * settings print and match.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_SAMPLE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_SAMPLE_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arg_single_int_nonneg.hpp>
#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/arguments/arg_adapt.hpp>
#include <velk/cmdline/arguments/arg_sample_algo.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Markov chain Monte Carlo.
class arg_sample : public categorical_argument {
 public:
  arg_sample()
      : categorical_argument(
            "sample", "Bayesian inference with Markov Chain Monte Carlo") {
    add(std::make_unique<arg_single_int_nonneg>(
        "num_samples", "Number of sampling iterations", 1000));
    add(std::make_unique<arg_single_int_nonneg>(
        "num_warmup", "Number of warmup iterations", 1000));
    // While this is false, warmup draws are left out of the output.
    add(std::make_unique<arg_single_bool>(
        "save_warmup", "Stream warmup samples to output?", false));
    add(std::make_unique<arg_single_int_pos>(
        "thin", "Period between saved samples", 1));
    // The two nested arguments build their own subtrees, and num_chains, added last, prints after
    // everything they contain.
    add(std::make_unique<arg_adapt>());
    add(std::make_unique<arg_sample_algo>());
    add(std::make_unique<arg_single_int_pos>("num_chains", "Number of chains",
                                             1));
  }
};

}  // namespace cmdvelk

#endif
