/*
 * Groups the switch and the iteration count for tuning eta; arg_variational nests it next to the
 * eta setting.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_ADAPT_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_ADAPT_HPP

#include <velk/cmdline/arg_single_bool.hpp>
#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Adaptation of the step-size scale eta.
class arg_variational_adapt : public categorical_argument {
 public:
  arg_variational_adapt()
      : categorical_argument("adapt",
                             "Eta Adaptation for Variational Inference") {
    add(std::make_unique<arg_single_bool>(
        "engaged", "Boolean flag for eta adaptation.", true));
    // Shares its name with the iter of arg_variational but is a separate setting, told apart by
    // the enclosing group: 50 here, 10000 there.
    add(std::make_unique<arg_single_int_pos>(
        "iter", "Number of iterations for eta adaptation.", 50));
  }
};

}  // namespace cmdvelk

#endif
