/*
 * Builds the "hmc" group, which nests two lists, engine and metric, beside plain values for the
 * metric file and the step size.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_HMC_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_HMC_HPP

#include <velk/cmdline/arg_single_real_bounded.hpp>
#include <velk/cmdline/arg_single_real_pos.hpp>
#include <velk/cmdline/arg_single_string.hpp>
#include <velk/cmdline/arguments/arg_engine.hpp>
#include <velk/cmdline/arguments/arg_metric.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Hamiltonian Monte Carlo: engine, metric and step size.
class arg_hmc : public categorical_argument {
 public:
  arg_hmc() : categorical_argument("hmc", "Hamiltonian Monte Carlo") {
    add(std::make_unique<arg_engine>());
    add(std::make_unique<arg_metric>());
    // No default is passed here, unlike for the step size settings below.
    add(std::make_unique<arg_single_string>(
        "metric_file", "Input file with precomputed Euclidean metric"));
    add(std::make_unique<arg_single_real_pos>(
        "stepsize", "Step size for discrete evolution", 1));
    // After the text come the default 0 and the bounds 0 and 1. The default sits on the lower
    // bound, so the step size is not jittered unless asked for.
    add(std::make_unique<arg_single_real_bounded>(
        "stepsize_jitter",
        "Uniformly random jitter of the stepsize, in percent", 0, 0, 1));
  }
};

}  // namespace cmdvelk

#endif
