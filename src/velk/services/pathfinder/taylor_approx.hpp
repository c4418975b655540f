#ifndef VELK_SERVICES_PATHFINDER_TAYLOR_APPROX_HPP
#define VELK_SERVICES_PATHFINDER_TAYLOR_APPROX_HPP

#include <Eigen/Core>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// One local normal approximation N(x_center, H) of the target, H the
// L-BFGS inverse-Hessian estimate at an iterate. Draws are
// x_center + F u for standard normal u, with logDetCholHk = log|det F|
// (half the log-determinant of H):
//   dense (full):     F = L_approx^T, with H = L_approx^T L_approx;
//   low rank:         F = diag(sqrt(alpha)) (I + Qk (L_approx^T - I) Qk^T),
//                     with L_approx^T L_approx = C, the 2m x 2m core of
//                     diag(alpha)^(-1/2) H diag(alpha)^(-1/2)
//                     = I + Qk (C - I) Qk^T.
// When H (or C) is not numerically positive definite, which a history
// pair with s'y <= 0 can cause, no normal approximation exists: the factor
// is left as the factorisation stopped and logDetCholHk is NaN, so that
// every density and ELBO estimate of it is NaN and it never ranks as best.
// The value-initialised record (empty, logDetCholHk 0, full false) stands
// for no approximation.
struct taylor_approx_t {
  Eigen::VectorXd x_center;
  double logDetCholHk{0};
  Eigen::MatrixXd L_approx;  // upper triangular
  Eigen::MatrixXd Qk;        // n x 2m orthonormal columns; 0 x 0 when dense
  Eigen::VectorXd alpha;
  bool full{false};
};

// The history arguments of the two constructions: Y (n x m) read in place,
// and K = -R^-1 S^T (m x n), the transposed view of the caller's n x m
// storage, which binds here without a copy.
using history_view = Eigen::Ref<const Eigen::MatrixXd>;
using k_factor_view = Eigen::Ref<
    const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;

// Dense form: builds and factors the n x n matrix
//   H = diag(alpha) + A^T K + K^T (A + T K),
//   A = Y^T diag(alpha),  T = Y^T diag(alpha) Y + diag(r_diag),
// the compact form of the BFGS inverse Hessian from initial diag(alpha)
// (Byrd, Nocedal and Schnabel). Centre x - H g.
taylor_approx_t taylor_approximation_dense(const history_view& y_diffs,
                                           const Eigen::VectorXd& alpha,
                                           const Eigen::VectorXd& r_diag,
                                           const k_factor_view& k_factor,
                                           const Eigen::VectorXd& point,
                                           const Eigen::VectorXd& grad);

// Low-rank form of the same H for n > 2m: the thin QR of
// W = [diag(sqrt(alpha)) Y, diag(1/sqrt(alpha)) K^T] = Q R gives
// diag(alpha)^(-1/2) H diag(alpha)^(-1/2) = I + Q (C - I) Q^T with
// C = R [[0, I], [I, T]] R^T + I; only C (2m x 2m) is factored and no
// n x n matrix is formed.
taylor_approx_t taylor_approximation_sparse(const history_view& y_diffs,
                                            const Eigen::VectorXd& alpha,
                                            const Eigen::VectorXd& r_diag,
                                            const k_factor_view& k_factor,
                                            const Eigen::VectorXd& point,
                                            const Eigen::VectorXd& grad);

// Column j of the result is x_center + F u_j for column u_j of the draws
// (n x k), F the linear part described at taylor_approx_t.
Eigen::MatrixXd approximate_samples(Eigen::MatrixXd&& std_normal_draws,
                                    const taylor_approx_t& approx);

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
