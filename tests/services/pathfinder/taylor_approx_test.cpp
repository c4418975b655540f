// The local normal approximations: the dense form against the plain BFGS
// recursion, the low-rank form against the dense one, and the draws of each
// against the covariance whose log-determinant they report.

#include <services/pathfinder/lbfgs_history.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>

#include <cmath>

namespace {

using velk::services::pathfinder::internal::approximate_samples;
using velk::services::pathfinder::internal::taylor_approx_t;
using velk::services::pathfinder::internal::taylor_approximation_dense;
using velk::services::pathfinder::internal::taylor_approximation_sparse;
using velk_test::lbfgs_history;

taylor_approx_t dense_of(const lbfgs_history& hist) {
  return taylor_approximation_dense(hist.y, hist.alpha, hist.r_diag,
                                    hist.k_factor, hist.x, hist.g);
}

taylor_approx_t sparse_of(const lbfgs_history& hist) {
  return taylor_approximation_sparse(hist.y, hist.alpha, hist.r_diag,
                                     hist.k_factor, hist.x, hist.g);
}

double half_log_det(const Eigen::MatrixXd& h) {
  const Eigen::MatrixXd l = h.llt().matrixL();
  return l.diagonal().array().log().sum();
}

// The linear part F of the draw mapping, read off by mapping the identity:
// column j is F e_j (after removing the centre).
Eigen::MatrixXd linear_part(const taylor_approx_t& approx) {
  const Eigen::Index n = approx.x_center.size();
  Eigen::MatrixXd f
      = approximate_samples(Eigen::MatrixXd::Identity(n, n), approx);
  f.colwise() -= approx.x_center;
  return f;
}

double max_rel_diff(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  return (a - b).cwiseAbs().maxCoeff() / b.cwiseAbs().maxCoeff();
}

TEST(TaylorApproximationDense, IsTheBfgsInverseHessianFromTheHistory) {
  struct shape { int n, m; };
  for (const shape& sh : {shape{1, 1}, shape{3, 2}, shape{4, 2}, shape{5, 5},
                          shape{6, 3}}) {
    SCOPED_TRACE(testing::Message() << "n = " << sh.n << ", m = " << sh.m);
    const lbfgs_history hist(sh.n, sh.m, 10 * sh.n + sh.m);
    const taylor_approx_t approx = dense_of(hist);
    EXPECT_TRUE(approx.full);
    EXPECT_EQ(approx.Qk.size(), 0);
    ASSERT_EQ(approx.L_approx.rows(), sh.n);
    EXPECT_TRUE(approx.L_approx.isUpperTriangular(0.0));
    EXPECT_LT(max_rel_diff(approx.L_approx.transpose() * approx.L_approx,
                           hist.h),
              1e-12);
    EXPECT_LT((approx.x_center - (hist.x - hist.h * hist.g)).norm(),
              1e-12 * (1 + approx.x_center.norm()));
    EXPECT_NEAR(approx.logDetCholHk, half_log_det(hist.h), 1e-12);
    EXPECT_EQ(approx.alpha, hist.alpha);
  }
}

// Both forms describe one H: on random histories with n > 2m the centres
// and log-determinants agree to rounding.
TEST(TaylorApproximationSparse, AgreesWithTheDenseFormOnCentreAndLogDet) {
  struct shape { int n, m; };
  for (const shape& sh : {shape{3, 1}, shape{5, 2}, shape{9, 4}, shape{20, 3},
                          shape{40, 5}}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "n = " << sh.n << ", m = " << sh.m
                                      << ", seed " << seed);
      const lbfgs_history hist(sh.n, sh.m, 100 * seed + sh.n);
      const taylor_approx_t dense = dense_of(hist);
      const taylor_approx_t sparse = sparse_of(hist);
      EXPECT_FALSE(sparse.full);
      EXPECT_LT((sparse.x_center - dense.x_center).cwiseAbs().maxCoeff(),
                1e-10);
      EXPECT_NEAR(sparse.logDetCholHk, dense.logDetCholHk, 1e-10);
      ASSERT_EQ(sparse.Qk.rows(), sh.n);
      ASSERT_EQ(sparse.Qk.cols(), 2 * sh.m);
      EXPECT_LT((sparse.Qk.transpose() * sparse.Qk
                 - Eigen::MatrixXd::Identity(2 * sh.m, 2 * sh.m))
                    .cwiseAbs()
                    .maxCoeff(),
                1e-12);
      ASSERT_EQ(sparse.L_approx.rows(), 2 * sh.m);
      EXPECT_TRUE(sparse.L_approx.isUpperTriangular(0.0));
    }
  }
}

// The mapping of each form is linear with F F' = H and log|det F| equal to
// the logDetCholHk it reports, so the density the ELBO subtracts is the
// density of the draws.
TEST(ApproximateSamples, LinearPartHasTheReportedCovarianceAndDeterminant) {
  struct row { int n, m; bool sparse; };
  for (const row& r : {row{4, 2, false}, row{6, 3, false}, row{5, 2, true},
                       row{30, 4, true}}) {
    SCOPED_TRACE(testing::Message() << "n = " << r.n << ", m = " << r.m
                                    << (r.sparse ? " low rank" : " dense"));
    const lbfgs_history hist(r.n, r.m, 7 * r.n + r.m);
    const taylor_approx_t approx = r.sparse ? sparse_of(hist) : dense_of(hist);
    const Eigen::MatrixXd f = linear_part(approx);
    EXPECT_LT(max_rel_diff(f * f.transpose(), hist.h), 1e-10);
    EXPECT_NEAR(std::log(std::fabs(f.determinant())), approx.logDetCholHk,
                1e-9);
  }
}

// 10^5 draws through each form: every entry of the sample covariance lies
// within 5 Monte-Carlo standard deviations, sqrt((H_ii H_jj + H_ij^2) / N),
// of H (2.2% on the diagonal); the sample mean within 5 sqrt(H_ii / N) of
// the centre.
TEST(ApproximateSamples, DrawsOfBothFormsHaveTheApproximationsCovariance) {
  struct row { int n, m; bool sparse; unsigned seed; };
  for (const row& r : {row{4, 2, false, 1}, row{6, 2, true, 2},
                       row{7, 3, true, 3}}) {
    SCOPED_TRACE(testing::Message() << "n = " << r.n << ", m = " << r.m
                                    << (r.sparse ? " low rank" : " dense"));
    const lbfgs_history hist(r.n, r.m, 50 + r.seed);
    const taylor_approx_t approx = r.sparse ? sparse_of(hist) : dense_of(hist);
    const int draws = 100000;
    boost::random::mixmax rng(0, 1, r.seed, 0);
    boost::random::normal_distribution<double> normal;
    Eigen::MatrixXd u(r.n, draws);
    for (int j = 0; j < draws; ++j)
      for (int i = 0; i < r.n; ++i) u(i, j) = normal(rng);
    const Eigen::MatrixXd x = approximate_samples(std::move(u), approx);
    const Eigen::VectorXd mean = x.rowwise().mean();
    const Eigen::MatrixXd centred = x.colwise() - mean;
    const Eigen::MatrixXd cov = centred * centred.transpose() / (draws - 1);
    const Eigen::MatrixXd& h = hist.h;
    for (int i = 0; i < r.n; ++i) {
      EXPECT_NEAR(mean[i], approx.x_center[i], 5 * std::sqrt(h(i, i) / draws))
          << "i = " << i;
      for (int j = 0; j <= i; ++j)
        EXPECT_NEAR(cov(i, j), h(i, j),
                    5 * std::sqrt((h(i, i) * h(j, j) + h(i, j) * h(i, j))
                                  / draws))
            << "(" << i << ", " << j << ")";
    }
  }
}

TEST(TaylorApproximationSparse, NoHistoryIsTheInitialDiagonal) {
  const lbfgs_history hist(4, 0, 5);
  const taylor_approx_t approx = sparse_of(hist);
  EXPECT_FALSE(approx.full);
  EXPECT_EQ(approx.Qk.rows(), 4);
  EXPECT_EQ(approx.Qk.cols(), 0);
  EXPECT_EQ(approx.L_approx.size(), 0);
  EXPECT_NEAR(approx.logDetCholHk,
              0.5 * hist.alpha.array().log().sum(), 1e-14);
  EXPECT_LT((approx.x_center
             - (hist.x - hist.alpha.cwiseProduct(hist.g)))
                .cwiseAbs()
                .maxCoeff(),
            1e-14);
  const Eigen::MatrixXd u
      = (Eigen::MatrixXd(4, 2) << 1, -2, 0.5, 0, -1, 3, 2, 1).finished();
  const Eigen::MatrixXd expected
      = (hist.alpha.array().sqrt().matrix().asDiagonal() * u).colwise()
        + approx.x_center;
  EXPECT_LT((approximate_samples(Eigen::MatrixXd(u), approx) - expected)
                .cwiseAbs()
                .maxCoeff(),
            1e-14);
}

TEST(ApproximateSamples, ZeroDrawMapsToTheCentreAndNoDrawsToNone) {
  const lbfgs_history hist(5, 2, 9);
  for (const taylor_approx_t& approx : {dense_of(hist), sparse_of(hist)}) {
    const Eigen::MatrixXd at_zero
        = approximate_samples(Eigen::MatrixXd::Zero(5, 1), approx);
    EXPECT_EQ(Eigen::VectorXd(at_zero.col(0)), approx.x_center);
    const Eigen::MatrixXd none
        = approximate_samples(Eigen::MatrixXd(5, 0), approx);
    EXPECT_EQ(none.rows(), 5);
    EXPECT_EQ(none.cols(), 0);
  }
}

TEST(TaylorApproximation, KeepsItsOwnCopyOfAlpha) {
  lbfgs_history hist(5, 2, 4);
  const Eigen::VectorXd original = hist.alpha;
  const taylor_approx_t dense = dense_of(hist);
  const taylor_approx_t sparse = sparse_of(hist);
  hist.alpha.setConstant(99);
  EXPECT_EQ(dense.alpha, original);
  EXPECT_EQ(sparse.alpha, original);
}

// A pair with s'y < 0 makes H indefinite: neither form has a factor, and
// both say so with a NaN log-determinant instead of reporting the
// determinant of a half-finished factorisation.
TEST(TaylorApproximation, IndefiniteEstimateHasNoLogDeterminant) {
  const lbfgs_history hist(5, 2, 12, 1);
  ASSERT_NE(hist.h.llt().info(), Eigen::Success);
  EXPECT_TRUE(std::isnan(dense_of(hist).logDetCholHk));
  EXPECT_TRUE(std::isnan(sparse_of(hist).logDetCholHk));
  const lbfgs_history good(5, 2, 12);
  EXPECT_TRUE(std::isfinite(dense_of(good).logDetCholHk));
  EXPECT_TRUE(std::isfinite(sparse_of(good).logDetCholHk));
}

TEST(TaylorApprox, ValueInitialisedRecordIsNoApproximation) {
  const taylor_approx_t none{};
  EXPECT_EQ(none.x_center.size(), 0);
  EXPECT_EQ(none.logDetCholHk, 0.0);
  EXPECT_EQ(none.L_approx.size(), 0);
  EXPECT_EQ(none.Qk.size(), 0);
  EXPECT_EQ(none.alpha.size(), 0);
  EXPECT_FALSE(none.full);
}

}  // namespace
