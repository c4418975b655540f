#ifndef VELK_CMDLINE_ARGUMENTS_ARG_LBFGS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_LBFGS_HPP

#include <velk/cmdline/arguments/arg_bfgs.hpp>
#include <velk/cmdline/arguments/arg_history_size.hpp>

#include <memory>

namespace cmdvelk {

// L-BFGS: the BFGS settings, then the history length.
class arg_lbfgs : public arg_bfgs {
 public:
  arg_lbfgs() {
    name_ = "lbfgs";
    description_ = "LBFGS with linesearch";
    add(std::make_unique<arg_history_size>());
  }
};

}  // namespace cmdvelk

#endif
