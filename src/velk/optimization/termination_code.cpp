/*
 * Maps a step's result code to fixed text with a switch over the enumerators, holding no state.
 */
#include <velk/optimization/termination_code.hpp>

namespace velk {
namespace optimization {

std::string termination_code_text(int code) {
  switch (code) {
    case step_ok:
      return "Successful step completed";
    case param_converged:
      return "Convergence detected: absolute parameter change was below "
             "tolerance";
    case obj_converged:
      return "Convergence detected: absolute change in objective function was "
             "below tolerance";
    case rel_obj_converged:
      return "Convergence detected: relative change in objective function was "
             "below tolerance";
    case grad_converged:
      return "Convergence detected: gradient norm is below tolerance";
    case rel_grad_converged:
      return "Convergence detected: relative gradient magnitude is below "
             "tolerance";
    // Code 40 is positive, so callers going by the sign see a normal end here; of the listed codes
    // only line_search_failed is negative.
    case max_iterations_reached:
      return "Maximum number of iterations hit, may not be at an optima";
    case line_search_failed:
      return "Line search failed to achieve a sufficient decrease, no more "
             "progress can be made";
    // The switch is on a plain int, so compilers do not warn about an enumerator without a case: a
    // newly added one would end up here.
    default:
      return "Unknown termination code";
  }
}

}  // namespace optimization
}  // namespace velk
