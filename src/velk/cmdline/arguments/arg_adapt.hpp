/*
 * Builds the "adapt" group by adding its sub-arguments one by one, each with its default and a
 * type that sets the range it accepts.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_ADAPT_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_ADAPT_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arg_single_real_bounded.hpp>
#include <velk/cmdline/arg_single_real_pos.hpp>
#include <velk/cmdline/arg_single_u_int.hpp>
#include <velk/cmdline/arg_single_u_int_pos.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Warm-up adaptation of step size and metric.
class arg_adapt : public categorical_argument {
 public:
  arg_adapt() : categorical_argument("adapt", "Warmup Adaptation") {
    add(std::make_unique<arg_single_bool>("engaged", "Adaptation engaged?",
                                          true));
    // The positive type is used for gamma, kappa and t0 alike, so a changed default must stay
    // above 0.
    add(std::make_unique<arg_single_real_pos>(
        "gamma", "Adaptation regularization scale", 0.05));
    // The upper bound is 1 - 2^-53, the largest double below 1.
    add(std::make_unique<arg_single_real_bounded>(
        "delta", "Adaptation target acceptance statistic", 0.8, 0.1,
        0.9999999999999999));
    add(std::make_unique<arg_single_real_pos>(
        "kappa", "Adaptation relaxation exponent", 0.75));
    add(std::make_unique<arg_single_real_pos>(
        "t0", "Adaptation iteration offset", 10));
    // With the defaults the two fast intervals take 75 + 50 = 125 warm-up iterations, and the
    // first slow window adds 25, which makes 150. The buffers use the plain unsigned type, not the
    // positive one that the window needs.
    add(std::make_unique<arg_single_u_int>(
        "init_buffer", "Width of initial fast adaptation interval", 75));
    add(std::make_unique<arg_single_u_int>(
        "term_buffer", "Width of final fast adaptation interval", 50));
    // A slow window of width 0 would estimate the metric from no draws.
    add(std::make_unique<arg_single_u_int_pos>(
        "window", "Initial width of slow adaptation interval", 25));
    add(std::make_unique<arg_single_bool>("save_metric", "Save metric as JSON?",
                                          false));
  }
};

}  // namespace cmdvelk

#endif
