#ifndef VELK_OPTIMIZATION_CONVERGENCE_OPTIONS_HPP
#define VELK_OPTIMIZATION_CONVERGENCE_OPTIONS_HPP

#include <cstdint>

namespace velk {
namespace optimization {

// Stopping rules of the quasi-Newton minimizer. The two relative
// tolerances are in units of machine epsilon (2^-52).
template <typename Scalar = double>
struct ConvergenceOptions {
  std::uint64_t max_iterations = 10000;  // iteration limit
  Scalar tol_param = 1e-8;     // on the length of the last step
  Scalar tol_obj = 1e-12;      // on the absolute change of the objective
  Scalar tol_rel_obj = 1e4;    // on the relative change of the objective
  Scalar obj_scale = 1.0;      // floor of |objective| in the relative tests
  Scalar tol_grad = 1e-8;      // on the Euclidean norm of the gradient
  Scalar tol_rel_grad = 1e3;   // on g' H g relative to |objective|
};

}  // namespace optimization
}  // namespace velk

#endif
