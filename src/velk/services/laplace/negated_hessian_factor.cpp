/*
 * Turns the Hessian at a mode into the Cholesky factor of its negation. Entries are first scanned
 * for NaN and infinity, so that these are reported by position before the factorization sees them.
 * For the 1 by 1 Hessian -4 the result is 2.
 */
#include <velk/services/laplace/negated_hessian_factor.hpp>

#include <Eigen/Cholesky>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace velk {
namespace services {
namespace internal {

Eigen::MatrixXd negated_hessian_factor(const Eigen::MatrixXd& hessian) {
  // Row by row, so the first entry named is the one a reader of the
  // diagnostic record finds first.
  for (Eigen::Index i = 0; i < hessian.rows(); ++i)
    for (Eigen::Index j = 0; j < hessian.cols(); ++j)
      if (!std::isfinite(hessian.coeff(i, j))) {
        std::stringstream msg;
        // Positions are printed counting from one: i = 0, j = 1 appears as Hessian[1, 2].
        msg << "Laplace approximation: the Hessian of the log density at the "
               "mode is not finite; Hessian["
            << i + 1 << ", " << j + 1 << "] is " << hessian.coeff(i, j)
            << ". Check that the mode is a point where the log density and "
               "its gradient are finite.";
        throw std::domain_error(msg.str());
      }
  // LLT reads only the lower triangle, so the input is taken to be symmetric and a differing upper
  // triangle goes unnoticed.
  const Eigen::LLT<Eigen::MatrixXd> llt(-hessian);
  if (llt.info() != Eigen::Success)
    throw std::domain_error(
        "Laplace approximation: the Hessian of the log density at the mode "
        "is not negative definite, so the mode is not a local maximum and "
        "no normal approximation exists there. Check that the mode comes "
        "from a converged optimization with the same jacobian setting.");
  return llt.matrixL();
}

}  // namespace internal
}  // namespace services
}  // namespace velk
