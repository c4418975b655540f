#include <velk/mcmc/dense_e_metric.hpp>
#include <velk/mcmc/diag_e_metric.hpp>
#include <velk/mcmc/expl_leapfrog.hpp>
#include <velk/mcmc/unit_e_metric.hpp>
#include <velk/model/model_base.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>
#include <Eigen/Cholesky>
#include <Eigen/LU>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using unit_metric = velk::mcmc::unit_e_metric<model_base, rng_t>;
using diag_metric = velk::mcmc::diag_e_metric<model_base, rng_t>;
using dense_metric = velk::mcmc::dense_e_metric<model_base, rng_t>;
using velk_test::analytic_model;
using velk_test::capture_logger;

Eigen::VectorXd vec(std::initializer_list<double> v) {
  Eigen::VectorXd x(v.size());
  Eigen::Index i = 0;
  for (double e : v) x(i++) = e;
  return x;
}

TEST(metrics, kinetic_energy_and_velocity) {
  analytic_model model(2, velk_test::standard_normal_density());
  capture_logger logger;

  unit_metric unit(model);
  velk::mcmc::unit_e_point u(2);
  u.p = vec({2, 3});
  EXPECT_EQ(unit.T(u), 6.5);
  EXPECT_EQ(unit.tau(u), 6.5);
  EXPECT_EQ(unit.dtau_dp(u), vec({2, 3}));

  diag_metric diag(model);
  velk::mcmc::diag_e_point d(2);
  d.p = vec({2, 3});
  d.inv_metric = vec({4, 1});
  EXPECT_EQ(diag.T(d), 12.5);
  EXPECT_EQ(diag.dtau_dp(d), vec({8, 3}));

  // A diagonal dense metric agrees with the diagonal one.
  dense_metric dense(model);
  velk::mcmc::dense_e_point m(2);
  m.p = vec({2, 3});
  m.inv_metric << 2, 0, 0, 0.5;
  d.inv_metric = vec({2, 0.5});
  EXPECT_DOUBLE_EQ(dense.T(m), diag.T(d));
  EXPECT_EQ(dense.dtau_dp(m), diag.dtau_dp(d));

  // With correlation: p' A p / 2 for A = [[2, 1], [1, 3]], p = (1, -2):
  // (2 - 4 + 12) / 2 = 5, and A p = (0, -5).
  m.inv_metric << 2, 1, 1, 3;
  m.p = vec({1, -2});
  EXPECT_DOUBLE_EQ(dense.T(m), 5);
  EXPECT_EQ(dense.dtau_dp(m), vec({0, -5}));
}

TEST(metrics, potential_and_its_derivatives) {
  analytic_model model(2, velk_test::standard_normal_density());
  capture_logger logger;
  diag_metric diag(model);
  velk::mcmc::diag_e_point z(2);
  z.q = vec({1, 2});
  z.p = vec({1, 1});
  z.inv_metric = vec({2, 2});
  diag.update_potential_gradient(z, logger);
  EXPECT_EQ(z.V, 2.5);
  EXPECT_EQ(z.g, vec({1, 2}));
  EXPECT_EQ(diag.phi(z), 2.5);
  EXPECT_EQ(diag.dphi_dq(z, logger), vec({1, 2}));
  EXPECT_EQ(diag.dtau_dq(z, logger), Eigen::VectorXd::Zero(2));
  // 2 T - q.g = 2 * 2 - 5
  EXPECT_EQ(diag.dG_dt(z, logger), -1);
  EXPECT_EQ(diag.H(z), 4.5);
  EXPECT_TRUE(logger.entries.empty());
}

TEST(metrics, without_parameters) {
  analytic_model model(0, velk_test::standard_normal_density());
  unit_metric unit(model);
  diag_metric diag(model);
  dense_metric dense(model);
  velk::mcmc::unit_e_point u(0);
  velk::mcmc::diag_e_point d(0);
  velk::mcmc::dense_e_point m(0);
  rng_t rng(0, 1, 5, 1);
  const rng_t before = rng;
  unit.sample_p(u, rng);
  diag.sample_p(d, rng);
  dense.sample_p(m, rng);
  EXPECT_TRUE(rng == before);
  EXPECT_EQ(unit.T(u), 0);
  EXPECT_EQ(diag.T(d), 0);
  EXPECT_EQ(dense.T(m), 0);
}

// Every metric takes exactly n standard normals, in index order, and turns
// them into p = z (unit), z / sqrt(m) (diagonal), L^-T z with A = L L'
// (dense).
TEST(metrics, momenta_from_n_standard_normals) {
  analytic_model model(3, velk_test::standard_normal_density());
  rng_t rng(0, 1, 42, 1);
  rng_t copy = rng;
  boost::random::normal_distribution<double> unit_normal(0, 1);
  Eigen::VectorXd u(3);
  for (int i = 0; i < 3; ++i) u(i) = unit_normal(copy);

  unit_metric unit(model);
  velk::mcmc::unit_e_point zu(3);
  rng_t r1 = rng;
  unit.sample_p(zu, r1);
  EXPECT_EQ(zu.p, u);
  EXPECT_TRUE(r1 == copy);

  diag_metric diag(model);
  velk::mcmc::diag_e_point zd(3);
  zd.inv_metric = vec({4, 0.25, 9});
  rng_t r2 = rng;
  diag.sample_p(zd, r2);
  EXPECT_EQ(zd.p, vec({u(0) / 2, u(1) / 0.5, u(2) / 3}));
  EXPECT_TRUE(r2 == copy);

  dense_metric dense(model);
  velk::mcmc::dense_e_point zm(3);
  zm.inv_metric << 4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2;
  rng_t r3 = rng;
  dense.sample_p(zm, r3);
  const Eigen::MatrixXd L = zm.inv_metric.llt().matrixL();
  const Eigen::VectorXd expected = L.transpose().inverse() * u;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(zm.p(i), expected(i), 1e-14) << i;
  EXPECT_TRUE(r3 == copy);
}

// The dense momenta have covariance A^-1. With N draws the standard error
// of a covariance entry is sqrt((S_ii S_jj + S_ij^2) / N), for the true
// covariance S; the tolerance is four of them.
TEST(metrics, dense_momenta_have_the_metric_as_covariance) {
  analytic_model model(2, velk_test::standard_normal_density());
  dense_metric dense(model);
  velk::mcmc::dense_e_point z(2);
  z.inv_metric << 2, 0.9, 0.9, 0.5;
  const Eigen::MatrixXd S = z.inv_metric.inverse();
  rng_t rng(0, 1, 7, 1);
  const int N = 40000;
  Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(2, 2);
  for (int k = 0; k < N; ++k) {
    dense.sample_p(z, rng);
    sum += z.p * z.p.transpose();
  }
  const Eigen::MatrixXd cov = sum / N;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double se = std::sqrt((S(i, i) * S(j, j) + S(i, j) * S(i, j)) / N);
      EXPECT_NEAR(cov(i, j), S(i, j), 4 * se) << i << "," << j;
    }
}

// The factor of the inverse metric is reused between calls but follows any
// change of the matrix, also one made in place: the momenta are those of a
// metric that sees the matrix for the first time.
TEST(metrics, dense_factor_follows_the_inverse_metric) {
  analytic_model model(2, velk_test::standard_normal_density());
  dense_metric reused(model);
  velk::mcmc::dense_e_point z(2);
  rng_t rng(0, 1, 3, 1);
  reused.sample_p(z, rng);  // factors the identity

  z.inv_metric(0, 1) = z.inv_metric(1, 0) = 0.5;
  z.inv_metric(1, 1) = 2;
  rng_t a = rng, b = rng;
  reused.sample_p(z, a);
  dense_metric fresh(model);
  velk::mcmc::dense_e_point w(2);
  w.inv_metric = z.inv_metric;
  fresh.sample_p(w, b);
  EXPECT_EQ(z.p, w.p);

  z.inv_metric(1, 1) = 3;
  w.inv_metric = z.inv_metric;
  dense_metric fresh2(model);
  reused.sample_p(z, a);
  fresh2.sample_p(w, b);
  EXPECT_EQ(z.p, w.p);
}

TEST(metrics, domain_error_rejects_the_point_with_five_lines) {
  analytic_model model(
      2, velk_test::failing_density<std::domain_error>("scale is -1"),
      "printed text");
  capture_logger logger;
  unit_metric unit(model);
  velk::mcmc::unit_e_point z(2);
  z.q = vec({1, 2});
  z.g = vec({0.5, -3});
  z.V = 4;
  unit.update_potential_gradient(z, logger);
  EXPECT_EQ(z.V, std::numeric_limits<double>::infinity());
  // The failed evaluation left g alone; it is negated all the same.
  EXPECT_EQ(z.g, vec({-0.5, 3}));
  std::vector<capture_logger::entry> expected{{"info", "printed text"}};
  for (const auto& e : velk_test::rejection_lines("scale is -1"))
    expected.push_back(e);
  EXPECT_EQ(logger.entries, expected);
}

TEST(metrics, other_exceptions_pass_with_the_point_untouched) {
  analytic_model model(
      2, velk_test::failing_density<std::runtime_error>("out of memory"));
  capture_logger logger;
  diag_metric diag(model);
  velk::mcmc::diag_e_point z(2);
  z.q = vec({1, 2});
  z.g = vec({0.5, -3});
  z.V = 4;
  try {
    diag.update_potential_gradient(z, logger);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "out of memory");
  }
  EXPECT_EQ(z.V, 4);
  EXPECT_EQ(z.g, vec({0.5, -3}));
  EXPECT_TRUE(logger.entries.empty());
}

TEST(metrics, printed_text_of_a_good_evaluation_goes_to_info) {
  analytic_model model(1, velk_test::standard_normal_density(), "hello");
  capture_logger logger;
  unit_metric unit(model);
  velk::mcmc::unit_e_point z(1);
  z.q(0) = 2;
  unit.update_potential_gradient(z, logger);
  EXPECT_EQ(z.V, 2);
  EXPECT_EQ(z.g(0), 2);
  EXPECT_EQ(logger.entries,
            (std::vector<capture_logger::entry>{{"info", "hello"}}));
}

}  // namespace

namespace {

// The dense energy is the row vector p' A / 2 times p, and the leapfrog
// drift adds e times the velocity A p formed in full. Folding the 1/2 or
// the step size into another order of the products moves the last bits of
// H and of the trajectory once n is more than a few.
TEST(metrics, dense_energy_and_drift_keep_their_evaluation_order) {
  const int n = 40;
  analytic_model model(n, velk_test::standard_normal_density());
  capture_logger logger;
  boost::random::mixmax rng(0, 1, 11, 3);
  boost::random::normal_distribution<double> normal;
  Eigen::MatrixXd B(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) B(i, j) = normal(rng);
  velk::mcmc::dense_e_point z(n);
  z.inv_metric = B * B.transpose() / n + Eigen::MatrixXd::Identity(n, n);
  for (int i = 0; i < n; ++i) {
    z.p(i) = normal(rng);
    z.q(i) = normal(rng);
  }
  dense_metric dense(model);
  const Eigen::RowVectorXd half_p_A = 0.5 * z.p.transpose() * z.inv_metric;
  EXPECT_EQ(dense.T(z), half_p_A.dot(z.p));

  const double e = 0.37;
  const Eigen::VectorXd velocity = z.inv_metric * z.p;
  const Eigen::VectorXd q_expected = z.q + e * velocity;
  velk::mcmc::expl_leapfrog<dense_metric> leapfrog;
  leapfrog.update_q(z, dense, e, logger);
  EXPECT_EQ(z.q, q_expected);
}

}  // namespace
