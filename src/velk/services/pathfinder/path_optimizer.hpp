#ifndef VELK_SERVICES_PATHFINDER_PATH_OPTIMIZER_HPP
#define VELK_SERVICES_PATHFINDER_PATH_OPTIMIZER_HPP

#include <velk/optimization/bfgs_line_search.hpp>
#include <velk/optimization/convergence_options.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/optimization/ls_options.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The L-BFGS run of one path: the negated log density, constants dropped
// and with the Jacobian adjustment.
template <typename Model>
using path_optimizer
    = optimization::BFGSLineSearch<Model, optimization::LBFGSUpdate<>, double,
                                   Eigen::Dynamic, true>;

// Builds a path's optimizer at x0, which the construction evaluates. The
// settings a path is given replace their defaults; the others (c1, c2,
// min_alpha, max_ls_iterations, max_ls_restarts and obj_scale) keep the
// defaults of LSOptions and ConvergenceOptions, the values the optimize
// services use too. messages receives the text of the objective.
template <typename Model>
path_optimizer<Model> make_path_optimizer(
    Model& model, const std::vector<double>& x0, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    std::ostream& messages) {
  optimization::LSOptions<double> ls_opts;
  ls_opts.init_alpha = init_alpha;
  optimization::ConvergenceOptions<double> conv_opts;
  conv_opts.max_iterations = static_cast<std::uint64_t>(num_iterations);
  conv_opts.tol_param = tol_param;
  conv_opts.tol_obj = tol_obj;
  conv_opts.tol_rel_obj = tol_rel_obj;
  conv_opts.tol_grad = tol_grad;
  conv_opts.tol_rel_grad = tol_rel_grad;
  return path_optimizer<Model>(model, x0, std::vector<int>(), ls_opts,
                               conv_opts,
                               optimization::LBFGSUpdate<>(history_size),
                               &messages);
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
