/*
 * Builds the list of methods that the parser uses in two ways: to recognise a bare method name and
 * to print the usage. A method added here is covered by both. Its name must differ from the other
 * top-level names, since a bare "data" would otherwise be read as "method=data".
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_METHOD_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_METHOD_HPP

#include <velk/cmdline/arguments/arg_diagnose.hpp>
#include <velk/cmdline/arguments/arg_generate_quantities.hpp>
#include <velk/cmdline/arguments/arg_laplace.hpp>
#include <velk/cmdline/arguments/arg_log_prob.hpp>
#include <velk/cmdline/arguments/arg_optimize.hpp>
#include <velk/cmdline/arguments/arg_pathfinder.hpp>
#include <velk/cmdline/arguments/arg_sample.hpp>
#include <velk/cmdline/arguments/arg_variational.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The method list, the first top-level argument.
class arg_method : public list_argument {
 public:
  arg_method()
      : list_argument("method",
                      "Analysis method (Note that method= is optional)") {
    // Marked as the default, yet the parser still demands that a method be named.
    add(std::make_unique<arg_sample>(), true);
    add(std::make_unique<arg_optimize>());
    add(std::make_unique<arg_variational>());
    add(std::make_unique<arg_diagnose>());
    add(std::make_unique<arg_generate_quantities>());
    add(std::make_unique<arg_pathfinder>());
    add(std::make_unique<arg_log_prob>());
    add(std::make_unique<arg_laplace>());
  }
};

}  // namespace cmdvelk

#endif
