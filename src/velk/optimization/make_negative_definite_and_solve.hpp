#ifndef VELK_OPTIMIZATION_MAKE_NEGATIVE_DEFINITE_AND_SOLVE_HPP
#define VELK_OPTIMIZATION_MAKE_NEGATIVE_DEFINITE_AND_SOLVE_HPP

#include <Eigen/Core>

namespace velk {
namespace optimization {

// With H = V diag(lambda) V' (symmetric eigen-decomposition, lower triangle
// read), replaces g by d = -V |diag(lambda)|^-1 V' g: the solution of
// H~ d = g for H~, the Hessian with every eigenvalue made -|lambda|, which
// is negative definite unless an eigenvalue is zero (that case is not
// guarded and gives non-finite entries). H is not changed.
void make_negative_definite_and_solve(Eigen::MatrixXd& H, Eigen::VectorXd& g);

}  // namespace optimization
}  // namespace velk

#endif
