#ifndef VELK_OPTIMIZATION_TERMINATION_CODE_HPP
#define VELK_OPTIMIZATION_TERMINATION_CODE_HPP

#include <string>

namespace velk {
namespace optimization {

// Result of one minimizer step. The sign carries the outcome, and callers
// rely on it: 0 the run goes on, positive it ended normally, negative it
// ended in error.
enum termination_code : int {
  step_ok = 0,
  param_converged = 10,
  obj_converged = 20,
  rel_obj_converged = 21,
  grad_converged = 30,
  rel_grad_converged = 31,
  max_iterations_reached = 40,
  line_search_failed = -1
};

// The message printed for a code; "Unknown termination code" for any value
// outside the enumeration.
std::string termination_code_text(int code);

}  // namespace optimization
}  // namespace velk

#endif
