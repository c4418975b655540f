#ifndef VELK_TESTS_OPTIMIZATION_UPDATE_PAIRS_HPP
#define VELK_TESTS_OPTIMIZATION_UPDATE_PAIRS_HPP

// Step and gradient-change pairs (s, y) with s.y > 0, as accepted steps
// give them, and the dense BFGS update written out with explicit matrices.

#include <Eigen/Core>

#include <random>
#include <utility>
#include <vector>

namespace velk_test {

struct update_pair {
  Eigen::VectorXd s, y;
};

// y = A s + small noise for a fixed symmetric positive-definite A, so that
// the pairs are curvature pairs of a (nearly) quadratic objective.
inline std::vector<update_pair> curvature_pairs(int n, int count,
                                                unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> z(0, 1);
  Eigen::MatrixXd R(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) R(i, j) = z(rng);
  const Eigen::MatrixXd A =
      R * R.transpose() + n * Eigen::MatrixXd::Identity(n, n);
  std::vector<update_pair> pairs;
  for (int k = 0; k < count; ++k) {
    Eigen::VectorXd s(n), noise(n);
    for (int i = 0; i < n; ++i) s[i] = z(rng);
    for (int i = 0; i < n; ++i) noise[i] = 0.01 * z(rng);
    pairs.push_back({s, A * s + noise});
  }
  return pairs;
}

// (I - rho s y') H (I - rho y s') + rho s s'.
inline Eigen::MatrixXd bfgs_inverse_update(const Eigen::MatrixXd& H,
                                           const update_pair& pair) {
  const Eigen::Index n = pair.s.size();
  const double rho = 1 / pair.s.dot(pair.y);
  const Eigen::MatrixXd V =
      Eigen::MatrixXd::Identity(n, n) - rho * pair.y * pair.s.transpose();
  return V.transpose() * H * V + rho * pair.s * pair.s.transpose();
}

}  // namespace velk_test

#endif
