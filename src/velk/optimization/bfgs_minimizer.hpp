#ifndef VELK_OPTIMIZATION_BFGS_MINIMIZER_HPP
#define VELK_OPTIMIZATION_BFGS_MINIMIZER_HPP

#include <velk/optimization/convergence_options.hpp>
#include <velk/optimization/cubic_interp.hpp>
#include <velk/optimization/ls_options.hpp>
#include <velk/optimization/termination_code.hpp>
#include <velk/optimization/wolfe_line_search.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace optimization {

// Quasi-Newton minimizer driven one iteration at a time: each step runs
// the Wolfe line search along the current direction, retries once from
// steepest descent with a fresh Hessian approximation when the search
// fails, folds the accepted step into the update rule (LBFGSUpdate or
// BFGSUpdate_HInv), computes the next direction and applies the
// convergence tests. The caller stops at the first non-zero code; the
// minimizer writes no messages.
//
// FunctorType is called as f(x, value, gradient) and returns 0 on success.
// After every successful step x - x_prev = alpha_prev p_prev.
//
// Owns everything, its copy of the objective included.
template <typename FunctorType, typename QNUpdateType, typename Scalar = double,
          int DimAtCompile = Eigen::Dynamic>
class BFGSMinimizer {
 public:
  using VectorT = Eigen::Matrix<Scalar, DimAtCompile, 1>;

  explicit BFGSMinimizer(const FunctorType& f) : objective_fn(f) {}

  // Evaluates the start point and sets steepest descent as the first
  // direction. Throws std::runtime_error when the evaluation fails.
  void initialize(const std::vector<Scalar>& x0) {
    x = Eigen::Map<const VectorT>(x0.data(), x0.size());
    if (objective_fn(x, f, g) != 0)
      throw std::runtime_error("Error evaluating initial BFGS point.");
    p = -g;
    iteration = 0;
    note_text.clear();
  }

  // One iteration; returns a termination_code.
  int step() {
    ++iteration;
    note_text.clear();
    bool reset = iteration == 1;

    while (true) {
      if (reset) {
        p = -g;
        alpha = alpha_init = ls_options.init_alpha;
      } else {
        // Minimizer on [min_alpha, 1] of the cubic fitted to the previous
        // search along p_prev, raised by 1% and capped at a full step.
        alpha = alpha_init = std::min<Scalar>(
            1.0, 1.01 * CubicInterp(g_prev.dot(p_prev), alpha_prev, f - f_prev,
                                    g.dot(p_prev), ls_options.min_alpha, 1.0));
      }
      const int ls_result = WolfeLineSearch(
          objective_fn, alpha, x_prev, f_prev, g_prev, p, x, f, g,
          ls_options.c1, ls_options.c2, ls_options.min_alpha,
          ls_options.max_ls_iterations, ls_options.max_ls_restarts);
      if (ls_result == 0) break;
      // x, f and g still hold the last accepted point.
      if (reset) return line_search_failed;
      note_text += "LS failed, Hessian reset";
      reset = true;
    }

    // Move to the accepted point by exchanging storage.
    g.swap(g_prev);
    x.swap(x_prev);
    p.swap(p_prev);
    std::swap(f, f_prev);

    const VectorT s = x - x_prev;
    const VectorT y = g - g_prev;
    const Scalar g_norm = g.norm();
    const Scalar s_norm = s.norm();

    if (reset) {
      // Rescale so that alpha_prev p_prev stays the step just taken.
      const Scalar reset_factor = update_rule.update(y, s, true);
      p_prev /= reset_factor;
      alpha_prev = reset_factor * alpha;
    } else {
      update_rule.update(y, s);
      alpha_prev = alpha;
    }
    update_rule.search_direction(p, g);

    // Strict comparisons: a NaN fails its test.
    constexpr Scalar epsilon = std::numeric_limits<double>::epsilon();
    const Scalar obj_change = std::fabs(f_prev - f);
    if (conv_options.tol_obj > obj_change) return obj_converged;
    if (conv_options.tol_grad > g_norm) return grad_converged;
    if (conv_options.tol_param > s_norm) return param_converged;
    if (iteration >= conv_options.max_iterations) return max_iterations_reached;
    if (epsilon * conv_options.tol_rel_obj >
        obj_change /
            std::max({conv_options.obj_scale, std::fabs(f), std::fabs(f_prev)}))
      return rel_obj_converged;
    // -p.g = g' H g with the rule's current inverse Hessian.
    if (epsilon * conv_options.tol_rel_grad >
        -p.dot(g) / std::max(conv_options.obj_scale, std::fabs(f)))
      return rel_grad_converged;
    return step_ok;
  }

  std::string get_code_string(int code) const {
    return termination_code_text(code);
  }

  const VectorT& current_x() const { return x; }
  Scalar current_f() const { return f; }
  const VectorT& current_gradient() const { return g; }
  const VectorT& current_direction() const { return p; }
  const VectorT& previous_x() const { return x_prev; }
  Scalar previous_f() const { return f_prev; }
  const VectorT& previous_gradient() const { return g_prev; }
  const VectorT& previous_direction() const { return p_prev; }
  // Length of the last accepted step.
  Scalar last_step_norm() const { return (alpha_prev * p_prev).norm(); }
  Scalar step_length() const { return alpha; }
  Scalar initial_step_length() const { return alpha_init; }
  std::uint64_t iteration_number() const { return iteration; }
  const std::string& note() const { return note_text; }
  const FunctorType& objective() const { return objective_fn; }

 protected:
  FunctorType objective_fn;
  VectorT g;       // gradient at x
  VectorT g_prev;  // at x_prev; the line search writes its result here
  VectorT x_prev;  // the line search writes its result here
  VectorT x;       // current point
  VectorT p;       // direction of the next iteration
  VectorT p_prev;  // direction of the last step, over the reset factor
  Scalar f = 0;
  Scalar f_prev = 0;
  Scalar alpha_prev = 0;  // length factor of the last step along p_prev
  Scalar alpha = 0;       // accepted (or last tried) step of the last search
  Scalar alpha_init = 0;  // first trial of the last search
  std::uint64_t iteration = 0;
  std::string note_text;

 public:
  // Written by the callers between construction and the first step.
  QNUpdateType update_rule;
  LSOptions<Scalar> ls_options;
  ConvergenceOptions<Scalar> conv_options;
};

}  // namespace optimization
}  // namespace velk

#endif
