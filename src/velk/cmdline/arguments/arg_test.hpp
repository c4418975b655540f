/*
 * Offers the diagnostic tests as a list, whose single entry, gradient, is added with the flag
 * true.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_TEST_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_TEST_HPP

#include <velk/cmdline/arguments/arg_test_gradient.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The diagnostic test.
class arg_test : public list_argument {
 public:
  arg_test() : list_argument("test", "Diagnostic test") {
    add(std::make_unique<arg_test_gradient>(), true);
  }
};

}  // namespace cmdvelk

#endif
