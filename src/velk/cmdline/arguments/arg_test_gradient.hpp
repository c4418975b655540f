/*
 * Groups the two settings of the gradient check under the word gradient, the step epsilon first
 * and the threshold error second; both default to 1e-6 and must be greater than zero.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_TEST_GRADIENT_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_TEST_GRADIENT_HPP

#include <velk/cmdline/arguments/arg_test_grad_eps.hpp>
#include <velk/cmdline/arguments/arg_test_grad_err.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// The gradient test against central finite differences.
class arg_test_gradient : public categorical_argument {
 public:
  arg_test_gradient()
      : categorical_argument(
            "gradient", "Check model gradient against finite differences") {
    add(std::make_unique<arg_test_grad_eps>());
    add(std::make_unique<arg_test_grad_err>());
  }
};

}  // namespace cmdvelk

#endif
