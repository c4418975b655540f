#include <velk/optimization/make_negative_definite_and_solve.hpp>

#include <Eigen/Eigenvalues>

namespace velk {
namespace optimization {

void make_negative_definite_and_solve(Eigen::MatrixXd& H, Eigen::VectorXd& g) {
  if (H.rows() == 0) return;  // nothing to solve; the eigensolver needs n > 0
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(H);
  const Eigen::MatrixXd& V = solver.eigenvectors();
  Eigen::VectorXd t = V.transpose() * g;
  t.array() = -t.array() / solver.eigenvalues().array().abs();
  g.noalias() = V * t;
}

}  // namespace optimization
}  // namespace velk
