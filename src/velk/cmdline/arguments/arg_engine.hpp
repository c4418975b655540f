/*
 * Builds the list from which one Hamiltonian engine is picked by name, as in "engine=static".
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_ENGINE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_ENGINE_HPP

#include <velk/cmdline/arguments/arg_nuts.hpp>
#include <velk/cmdline/arguments/arg_static.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The Hamiltonian engine.
class arg_engine : public list_argument {
 public:
  arg_engine() : list_argument("engine", "Engine for Hamiltonian Monte Carlo") {
    add(std::make_unique<arg_static>());
    // The true marks the default, so nuts applies when no engine is named.
    add(std::make_unique<arg_nuts>(), true);
  }
};

}  // namespace cmdvelk

#endif
