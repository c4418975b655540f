/*
 * Builds the "diagnose" method as a group around one sub-argument, the test, and arg_method offers
 * it beside the other methods.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_DIAGNOSE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_DIAGNOSE_HPP

#include <velk/cmdline/arguments/arg_test.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Model diagnostics.
class arg_diagnose : public categorical_argument {
 public:
  arg_diagnose() : categorical_argument("diagnose", "Model diagnostics") {
    add(std::make_unique<arg_test>());
  }
};

}  // namespace cmdvelk

#endif
