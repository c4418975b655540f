/*
 * Runs static Hamiltonian samplers with unit, diagonal and dense metrics over small analytic
 * densities, checking the step count, the reported columns and the use of random numbers. A test
 * sets the step size and integration time, from which the sampler derives its step count, then
 * calls transition and reads back the draw, the state z and the sampler's values. Transitions
 * advance the caller's engine, so some tests copy it beforehand and replay the expected draws on
 * the copy. Equal engines afterwards prove both the number and the order of the draws.
 */
#include <velk/mcmc/dense_e_static_hmc.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/mcmc/unit_e_static_hmc.hpp>
#include <velk/model/model_base.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;
using velk_test::capture_logger;
using unit_hmc = velk::mcmc::unit_e_static_hmc<model_base, rng_t>;

TEST(static_hmc, step_count_from_integration_time_and_step_size) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  // The expected count is the truncated quotient held between 1 and the largest int. 0.05 / 0.1
  // truncates to 0 and is raised to 1, while 1e300 / 1e-300 overflows to infinity, which has no
  // int value, so the upper bound must apply.
  struct row {
    double stepsize, int_time;
    int steps;
  };
  // 0.3 / 0.1 is just below 3 in double arithmetic and truncates to 2.
  for (const row& r :
       {row{0.1, 1, 10}, row{0.1, 0.3, 2}, row{0.1, 0.05, 1}, row{0.25, 1, 4},
        row{1e-300, 1e300, std::numeric_limits<int>::max()},
        row{0.7, 0.7, 1}}) {
    unit_hmc sampler(model, rng);
    sampler.set_stepsize_and_int_time(r.stepsize, r.int_time);
    EXPECT_EQ(sampler.get_num_steps(), r.steps)
        << r.stepsize << " " << r.int_time;
  }
  // A new sampler starts with step size 0.1 and time 1, hence 10 steps.
  unit_hmc sampler(model, rng);
  EXPECT_EQ(sampler.get_num_steps(), 10);
  EXPECT_EQ(sampler.get_int_time(), 1);
  // Setting the step size alone keeps the time and recomputes the count: 1 / 0.25 = 4. The
  // negative value that follows is ignored and changes neither.
  sampler.set_nominal_stepsize(0.25);
  EXPECT_EQ(sampler.get_num_steps(), 4);
  sampler.set_nominal_stepsize(-1);
  EXPECT_EQ(sampler.get_num_steps(), 4);
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.25);
}

TEST(static_hmc, step_size_and_time_are_taken_together_or_not_at_all) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  unit_hmc sampler(model, rng);
  // Each pair holds at least one value that is zero, negative or NaN. Its valid partner must be
  // dropped too: {0.2, 0} leaves the step size at 0.1, since storing 0.2 alone would change the
  // count to 5. One sampler serves all pairs, so the construction values must survive every call.
  for (auto [e, t] : {std::pair<double, double>{0.2, 0},
                      {0, 2},
                      {-1, 2},
                      {0.2, -1},
                      {std::nan(""), 2}}) {
    sampler.set_stepsize_and_int_time(e, t);
    EXPECT_EQ(sampler.get_nominal_stepsize(), 0.1) << e << " " << t;
    EXPECT_EQ(sampler.get_int_time(), 1) << e << " " << t;
    EXPECT_EQ(sampler.get_num_steps(), 10) << e << " " << t;
  }
}

TEST(static_hmc, column_names_and_values) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  unit_hmc sampler(model, rng);
  // The names already present must stay in front, because the sampler appends its own columns.
  std::vector<std::string> names{"lp__", "accept_stat__"};
  sampler.get_sampler_param_names(names);
  EXPECT_EQ(names,
            (std::vector<std::string>{"lp__", "accept_stat__", "stepsize__",
                                      "int_time__", "energy__"}));
  sampler.set_stepsize_and_int_time(0.5, 1.5);
  capture_logger logger;
  sample s(Eigen::VectorXd::Ones(1), 0, 0);
  s = sampler.transition(s, logger);
  // The leading -1 shows that the values are appended too. It shifts the indices by one: step size
  // at 1, time at 2, energy at 3.
  std::vector<double> values{-1};
  sampler.get_sampler_params(values);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[1], 0.5);
  EXPECT_EQ(values[2], 1.5);
  // energy is H of the returned point: -lp plus the kinetic energy.
  EXPECT_DOUBLE_EQ(values[3],
                   -s.log_density() + 0.5 * sampler.z().p.squaredNorm());
}

// On a flat density the momentum never changes, so H is kept exactly:
// the end point is taken without a uniform draw, with statistic 1. Only the
// n momentum draws are taken from the engine.
TEST(static_hmc, exact_energy_accepts_without_a_draw) {
  analytic_model model(2, velk_test::constant_density());
  rng_t rng(0, 1, 4, 1);
  unit_hmc sampler(model, rng);
  sampler.set_stepsize_and_int_time(0.5, 1);
  // Copied before the transition, so that the momentum can be drawn again from the same engine
  // state.
  rng_t expected_engine = rng;
  boost::random::normal_distribution<double> unit_normal(0, 1);
  Eigen::VectorXd p(2);
  p << unit_normal(expected_engine), unit_normal(expected_engine);

  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(2), 0, 0);
  s = sampler.transition(s, logger);
  EXPECT_TRUE(rng == expected_engine);
  EXPECT_EQ(s.accept_stat(), 1);
  // Two steps of 0.5 move q by p.
  EXPECT_DOUBLE_EQ(s.params()(0), p(0));
  EXPECT_DOUBLE_EQ(s.params()(1), p(1));
  // One evaluation at the start and one for each of the two steps.
  EXPECT_EQ(model.evaluations, 3);
}

// The end point lies beyond a cliff, so h is infinite and the ratio 0: one
// uniform draw, a rejection, and the start with its fresh momentum is
// returned.
TEST(static_hmc, rejection_returns_the_start) {
  analytic_model model(1, velk_test::cliff_density(0.0));
  rng_t rng(0, 1, 4, 1);
  unit_hmc sampler(model, rng);
  sampler.set_stepsize_and_int_time(1.0, 3.0);
  capture_logger logger;
  // From -0.5, three unit steps of the standard normal flow carry q over 0
  // for any momentum above ~0.1 in size; keep drawing until one does.
  sample s(Eigen::VectorXd::Constant(1, -0.5), 0, 0);
  // s is not reassigned, so each attempt starts again from -0.5 with a new momentum, while the
  // engine moves on.
  for (int attempt = 0; attempt < 20; ++attempt) {
    rng_t before = rng;
    logger.entries.clear();
    sample next = sampler.transition(s, logger);
    // Without a logged error the trajectory did not cross the cliff, and a nonzero statistic means
    // that the attempt was not the rejection wanted here. Both cases try again.
    if (logger.count("error") == 0) continue;
    if (next.accept_stat() != 0) continue;
    // Momentum, then one uniform.
    boost::random::normal_distribution<double> unit_normal(0, 1);
    const double p = unit_normal(before);
    boost::uniform_01<>()(before);
    EXPECT_TRUE(rng == before);
    EXPECT_EQ(next.params()(0), -0.5);
    // The standard normal log density at the start, -0.5 * 0.5 * 0.5.
    EXPECT_EQ(next.log_density(), -0.125);
    // The state must hold the momentum drawn at the start, not the one reached at the end of the
    // trajectory.
    EXPECT_EQ(sampler.z().p(0), p);
    std::vector<double> values;
    sampler.get_sampler_params(values);
    // The vector starts empty here, so energy is at index 2. It is H at the start, finite although
    // the end point's was infinite.
    EXPECT_EQ(values[2], 0.125 + 0.5 * p * p);
    return;
  }
  FAIL() << "no trajectory crossed the cliff at its end";
}

TEST(static_hmc, jitter_varies_the_step_size_not_the_time) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 4, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.set_stepsize_and_int_time(0.2, 1);
  sampler.set_stepsize_jitter(0.5);
  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(2), 0, 0);
  std::set<double> stepsizes;
  for (int i = 0; i < 20; ++i) {
    s = sampler.transition(s, logger);
    std::vector<double> values;
    sampler.get_sampler_params(values);
    // Jitter 0.5 scales the nominal 0.2 by a factor from 0.5 up to 1.5, which gives the range from
    // 0.1 to 0.3.
    EXPECT_GE(values[0], 0.1);
    EXPECT_LT(values[0], 0.3);
    EXPECT_EQ(values[1], 1);
    stepsizes.insert(values[0]);
  }
  EXPECT_EQ(stepsizes.size(), 20u);
  // The count still comes from the nominal step size, 1 / 0.2 = 5, whatever the last jittered one
  // was.
  EXPECT_EQ(sampler.get_num_steps(), 5);
}

// A std::runtime_error thrown by the density must reach the caller instead of being turned into a
// rejected draw.
TEST(static_hmc, other_exceptions_end_the_transition) {
  analytic_model model(2,
                       velk_test::failing_density<std::runtime_error>("boom"));
  rng_t rng(0, 1, 4, 1);
  velk::mcmc::dense_e_static_hmc<model_base, rng_t> sampler(model, rng);
  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(2), 0, 0);
  EXPECT_THROW(sampler.transition(s, logger), std::runtime_error);
}

}  // namespace
