/*
 * Builds the list of three metrics, each a leaf without settings, from which one is picked by
 * name.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_METRIC_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_METRIC_HPP

#include <velk/cmdline/arguments/arg_dense_e.hpp>
#include <velk/cmdline/arguments/arg_diag_e.hpp>
#include <velk/cmdline/arguments/arg_unit_e.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <memory>

namespace cmdvelk {

// The Euclidean metric of the Hamiltonian samplers.
class arg_metric : public list_argument {
 public:
  arg_metric() : list_argument("metric", "Geometry of base manifold") {
    add(std::make_unique<arg_unit_e>());
    // The true marks the default, so diag_e applies when no metric is named.
    add(std::make_unique<arg_diag_e>(), true);
    add(std::make_unique<arg_dense_e>());
  }
};

}  // namespace cmdvelk

#endif
