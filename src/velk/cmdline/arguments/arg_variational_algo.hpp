/*
 * Offers the variational families as a list of alternatives, meanfield and fullrank, both of them
 * groups without settings.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_ALGO_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_VARIATIONAL_ALGO_HPP

#include <velk/cmdline/arguments/arg_variational_fullrank.hpp>
#include <velk/cmdline/arguments/arg_variational_meanfield.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The variational family.
class arg_variational_algo : public list_argument {
 public:
  arg_variational_algo()
      : list_argument("algorithm", "Variational inference algorithm") {
    // Only meanfield is added with the flag true, and it comes first.
    add(std::make_unique<arg_variational_meanfield>(), true);
    add(std::make_unique<arg_variational_fullrank>());
  }
};

}  // namespace cmdvelk

#endif
