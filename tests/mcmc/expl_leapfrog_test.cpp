#include <velk/mcmc/dense_e_metric.hpp>
#include <velk/mcmc/diag_e_metric.hpp>
#include <velk/mcmc/expl_leapfrog.hpp>
#include <velk/mcmc/unit_e_metric.hpp>
#include <velk/model/model_base.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <boost/random/mixmax.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using unit_metric = velk::mcmc::unit_e_metric<model_base, rng_t>;
using diag_metric = velk::mcmc::diag_e_metric<model_base, rng_t>;
using dense_metric = velk::mcmc::dense_e_metric<model_base, rng_t>;
using velk_test::analytic_model;
using velk_test::capture_logger;

// V(q) = q^2 / 2 from q = 1, p = 0, g = 1 with step 0.1: p = -0.05 after
// the first half step, q = 0.995 and g = 0.995 after the drift, and
// p = -0.05 - 0.04975 after the second half step.
TEST(expl_leapfrog, one_step_on_the_harmonic_oscillator) {
  analytic_model model(1, velk_test::standard_normal_density());
  capture_logger logger;
  unit_metric metric(model);
  velk::mcmc::expl_leapfrog<unit_metric> integrator;
  velk::mcmc::unit_e_point z(1);
  z.q(0) = 1;
  z.p(0) = 0;
  z.g(0) = 1;
  z.V = 0.5;

  integrator.begin_update_p(z, metric, 0.05, logger);
  EXPECT_DOUBLE_EQ(z.p(0), -0.05);
  integrator.update_q(z, metric, 0.1, logger);
  EXPECT_DOUBLE_EQ(z.q(0), 0.995);
  EXPECT_DOUBLE_EQ(z.g(0), 0.995);
  EXPECT_DOUBLE_EQ(z.V, 0.5 * 0.995 * 0.995);
  integrator.end_update_p(z, metric, 0.05, logger);
  EXPECT_DOUBLE_EQ(z.p(0), -0.09975);

  velk::mcmc::unit_e_point w(1);
  w.q(0) = 1;
  w.p(0) = 0;
  w.g(0) = 1;
  integrator.evolve(w, metric, 0.1, logger);
  EXPECT_EQ(w.q(0), z.q(0));
  EXPECT_EQ(w.p(0), z.p(0));
  EXPECT_EQ(model.evaluations, 2);
}

// From q = 0, p = 1 the flow of H = (q^2 + p^2) / 2 reaches
// (sin 1, cos 1) at t = 1; leapfrog's global error is O(eps^2), about
// eps^2 / 6 here, and H oscillates within O(eps^2) of its start.
TEST(expl_leapfrog, follows_the_flow_and_keeps_the_energy) {
  analytic_model model(1, velk_test::standard_normal_density());
  capture_logger logger;
  unit_metric metric(model);
  velk::mcmc::expl_leapfrog<unit_metric> integrator;
  velk::mcmc::unit_e_point z(1);
  z.q(0) = 0;
  z.p(0) = 1;
  metric.update_potential_gradient(z, logger);
  const double H0 = metric.H(z);
  const double eps = 0.001;
  for (int i = 0; i < 1000; ++i) {
    integrator.evolve(z, metric, eps, logger);
    EXPECT_NEAR(metric.H(z), H0, eps * eps);
  }
  EXPECT_NEAR(z.q(0), std::sin(1.0), eps * eps);
  EXPECT_NEAR(z.p(0), std::cos(1.0), eps * eps);
}

TEST(expl_leapfrog, zero_step_moves_nothing_but_evaluates_once) {
  analytic_model model(2, velk_test::standard_normal_density());
  capture_logger logger;
  diag_metric metric(model);
  velk::mcmc::expl_leapfrog<diag_metric> integrator;
  velk::mcmc::diag_e_point z(2);
  z.q << 0.3, -1;
  z.p << 2, 0.5;
  metric.update_potential_gradient(z, logger);
  const Eigen::VectorXd q = z.q, p = z.p;
  model.evaluations = 0;
  integrator.evolve(z, metric, 0, logger);
  EXPECT_EQ(z.q, q);
  EXPECT_EQ(z.p, p);
  EXPECT_EQ(model.evaluations, 1);
}

// Two steps forward and two back with the momentum kept return to the
// start: leapfrog is time-reversible. Checked under the dense metric on a
// correlated target, where the velocity is A p.
TEST(expl_leapfrog, is_reversible) {
  Eigen::MatrixXd cov(3, 3);
  cov << 1, 0.5, 0.2, 0.5, 2, 0.3, 0.2, 0.3, 0.5;
  analytic_model model(
      3, velk_test::gaussian_density(Eigen::VectorXd::Zero(3), cov));
  capture_logger logger;
  dense_metric metric(model);
  velk::mcmc::expl_leapfrog<dense_metric> integrator;
  velk::mcmc::dense_e_point z(3);
  z.inv_metric = cov;
  z.q << 0.4, -1.2, 0.7;
  z.p << 1, 0.2, -0.5;
  metric.update_potential_gradient(z, logger);
  const Eigen::VectorXd q = z.q, p = z.p;
  integrator.evolve(z, metric, 0.2, logger);
  integrator.evolve(z, metric, 0.2, logger);
  EXPECT_GT((z.q - q).norm(), 0.1);
  integrator.evolve(z, metric, -0.2, logger);
  integrator.evolve(z, metric, -0.2, logger);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(z.q(i), q(i), 1e-14) << i;
    EXPECT_NEAR(z.p(i), p(i), 1e-14) << i;
  }
}

// The drift moves q by eps A p under the dense metric and by eps m o p
// under the diagonal one.
TEST(expl_leapfrog, drift_uses_the_velocity_of_the_metric) {
  analytic_model model(2, velk_test::constant_density());
  capture_logger logger;
  dense_metric dense(model);
  velk::mcmc::expl_leapfrog<dense_metric> dense_integrator;
  velk::mcmc::dense_e_point z(2);
  z.inv_metric << 2, 1, 1, 3;
  z.q << 0, 0;
  z.p << 1, -2;
  z.g << 0, 0;
  dense_integrator.update_q(z, dense, 0.5, logger);
  EXPECT_DOUBLE_EQ(z.q(0), 0);
  EXPECT_DOUBLE_EQ(z.q(1), -2.5);

  diag_metric diag(model);
  velk::mcmc::expl_leapfrog<diag_metric> diag_integrator;
  velk::mcmc::diag_e_point d(2);
  d.inv_metric << 4, 0.5;
  d.q << 1, 1;
  d.p << 1, -2;
  diag_integrator.update_q(d, diag, 0.5, logger);
  EXPECT_DOUBLE_EQ(d.q(0), 3);
  EXPECT_DOUBLE_EQ(d.q(1), 0.5);
}

TEST(expl_leapfrog, a_rejected_evaluation_still_completes_the_step) {
  analytic_model model(1, velk_test::cliff_density(0.5));
  capture_logger logger;
  unit_metric metric(model);
  velk::mcmc::expl_leapfrog<unit_metric> integrator;
  velk::mcmc::unit_e_point z(1);
  z.q(0) = 0.4;
  z.p(0) = 1;
  metric.update_potential_gradient(z, logger);
  integrator.evolve(z, metric, 0.5, logger);
  EXPECT_EQ(z.V, std::numeric_limits<double>::infinity());
  // p = 1 - 0.25 * 0.4 = 0.9 after the first half step, q = 0.85; the
  // stale gradient 0.4 is negated to -0.4, so p = 0.9 + 0.25 * 0.4.
  EXPECT_DOUBLE_EQ(z.q(0), 0.85);
  EXPECT_DOUBLE_EQ(z.g(0), -0.4);
  EXPECT_DOUBLE_EQ(z.p(0), 1.0);
  EXPECT_EQ(logger.count("error"), 5);
}

}  // namespace
