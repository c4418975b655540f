#ifndef VELK_TESTS_SERVICES_PATHFINDER_LBFGS_HISTORY_HPP
#define VELK_TESTS_SERVICES_PATHFINDER_LBFGS_HISTORY_HPP

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <Eigen/Core>

namespace velk_test {

// An L-BFGS history of m pairs in n dimensions as a run on a quadratic
// would leave it: random steps S, gradient changes Y = A S for a random
// symmetric positive definite A (so every s'y > 0), a positive initial
// diagonal alpha, an iterate x and a gradient g. Holds the compact-form
// inputs (r_diag = diag(S'Y), K = -R^-1 S' with R the upper triangle of
// S'Y) and, for comparison, the inverse-Hessian estimate H from the plain
// BFGS recursion
//   H <- (I - rho s y') H (I - rho y s') + rho s s',  rho = 1 / (y's),
// started at diag(alpha) and run over the pairs oldest first.
struct lbfgs_history {
  Eigen::MatrixXd y, s;
  Eigen::VectorXd alpha, r_diag, x, g;
  Eigen::MatrixXd k_factor;  // m x n
  Eigen::MatrixXd h;         // n x n

  // flipped: the index of a pair whose y is negated (s'y < 0, as a step
  // across negative curvature leaves it), or -1 for none.
  lbfgs_history(int n, int m, unsigned seed, int flipped = -1) {
    boost::random::mixmax rng(0, 1, seed, 0);
    boost::random::normal_distribution<double> normal;
    boost::random::uniform_real_distribution<double> unif(0.3, 3.0);
    auto random_matrix = [&](int rows, int cols) {
      Eigen::MatrixXd out(rows, cols);
      for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) out(i, j) = normal(rng);
      return out;
    };
    const Eigen::MatrixXd b = random_matrix(n, n);
    const Eigen::MatrixXd a
        = b * b.transpose() / n + Eigen::MatrixXd::Identity(n, n);
    s = random_matrix(n, m);
    y = a * s;
    if (flipped >= 0) y.col(flipped) *= -1.0;
    alpha.resize(n);
    for (int i = 0; i < n; ++i) alpha[i] = unif(rng);
    x = random_matrix(n, 1);
    g = random_matrix(n, 1);

    Eigen::MatrixXd r = Eigen::MatrixXd::Zero(m, m);
    for (int i = 0; i < m; ++i)
      for (int j = i; j < m; ++j) r(i, j) = s.col(i).dot(y.col(j));
    r_diag = r.diagonal();
    k_factor = -r.triangularView<Eigen::Upper>().solve(s.transpose());

    h = alpha.asDiagonal();
    const Eigen::MatrixXd eye = Eigen::MatrixXd::Identity(n, n);
    for (int i = 0; i < m; ++i) {
      const double rho = 1 / y.col(i).dot(s.col(i));
      const Eigen::MatrixXd left = eye - rho * s.col(i) * y.col(i).transpose();
      h = left * h * left.transpose()
          + rho * s.col(i) * s.col(i).transpose();
    }
  }
};

}  // namespace velk_test

#endif
