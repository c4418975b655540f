#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>
#include <velk/model/model_base.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;
using velk_test::capture_logger;
using unit_nuts = velk::mcmc::unit_e_nuts<model_base, rng_t>;

// The five sampler columns of the latest transition.
struct columns {
  double stepsize, treedepth, n_leapfrog, divergent, energy;
};

template <class Sampler>
columns read_columns(Sampler& sampler) {
  std::vector<double> v;
  sampler.get_sampler_params(v);
  EXPECT_EQ(v.size(), 5u);
  return {v[0], v[1], v[2], v[3], v[4]};
}

TEST(nuts, construction_and_column_names) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  unit_nuts sampler(model, rng);
  EXPECT_EQ(sampler.get_max_depth(), 5);
  EXPECT_EQ(sampler.get_max_energy_error(), 1000);
  std::vector<std::string> names{"lp__", "accept_stat__"};
  sampler.get_sampler_param_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "lp__", "accept_stat__", "stepsize__", "treedepth__",
                       "n_leapfrog__", "divergent__", "energy__"}));
  const columns c = read_columns(sampler);
  EXPECT_EQ(c.stepsize, 0.1);
  EXPECT_EQ(c.treedepth, 0);
  EXPECT_EQ(c.n_leapfrog, 0);
  EXPECT_EQ(c.divergent, 0);
  EXPECT_EQ(c.energy, 0);
}

TEST(nuts, set_max_depth_takes_positive_values_only) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  unit_nuts sampler(model, rng);
  for (auto [value, after] :
       {std::pair<int, int>{0, 5}, {-3, 5}, {10, 10}, {1, 1}, {0, 1}}) {
    sampler.set_max_depth(value);
    EXPECT_EQ(sampler.get_max_depth(), after) << value;
  }
}

TEST(nuts, criterion_needs_both_products_strictly_positive) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  unit_nuts sampler(model, rng);
  auto v = [](double a, double b) {
    Eigen::VectorXd x(2);
    x << a, b;
    return x;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    Eigen::VectorXd v_minus, v_plus, rho;
    bool expected;
  };
  const row rows[] = {
      {v(1, 0), v(1, 1), v(1, 0), true},
      {v(-1, 0), v(1, 1), v(1, 0), false},
      {v(1, 0), v(-1, 0), v(1, 0), false},
      {v(0, 1), v(1, 1), v(1, 0), false},  // exactly 0 stops
      {v(1, 0), v(0, 1), v(1, 0), false},
      {v(1, 0), v(nan, 0), v(1, 0), false},
      {v(nan, 0), v(1, 0), v(1, 0), false},
      {v(1, 2), v(3, -1), v(1, 1), true},
  };
  for (std::size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    EXPECT_EQ(
        sampler.compute_criterion(rows[i].v_minus, rows[i].v_plus, rows[i].rho),
        rows[i].expected)
        << "row " << i;
}

// Finite only at the start: the first step is rejected by the model, and
// the transition returns the start. One direction draw and no selection
// draw follow the momenta.
TEST(nuts, divergent_first_step) {
  analytic_model model(2, velk_test::spike_density());
  rng_t rng(0, 1, 21, 1);
  unit_nuts sampler(model, rng);
  sampler.set_max_depth(8);
  rng_t expected_engine = rng;
  boost::random::normal_distribution<double> unit_normal(0, 1);
  const double p0 = unit_normal(expected_engine);
  const double p1 = unit_normal(expected_engine);
  boost::uniform_01<>()(expected_engine);

  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(2), 0, 0);
  s = sampler.transition(s, logger);
  EXPECT_TRUE(rng == expected_engine);
  EXPECT_EQ(s.params(), Eigen::VectorXd::Zero(2));
  EXPECT_EQ(s.log_density(), 0);
  EXPECT_EQ(s.accept_stat(), 0);
  const columns c = read_columns(sampler);
  EXPECT_EQ(c.treedepth, 0);
  EXPECT_EQ(c.n_leapfrog, 1);
  EXPECT_EQ(c.divergent, 1);
  EXPECT_EQ(c.energy, 0.5 * (p0 * p0 + p1 * p1));
  EXPECT_EQ(logger.count("error"), 5);
}

// An energy error above 1000 diverges as well, without any model failure.
TEST(nuts, huge_energy_error_diverges) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 3, 1);
  unit_nuts sampler(model, rng);
  sampler.set_nominal_stepsize(1000);
  capture_logger logger;
  sample s(Eigen::VectorXd::Constant(1, 0.5), 0, 0);
  s = sampler.transition(s, logger);
  const columns c = read_columns(sampler);
  EXPECT_EQ(c.divergent, 1);
  EXPECT_EQ(c.n_leapfrog, 1);
  EXPECT_EQ(c.treedepth, 0);
  // exp(-1000) underflows: the statistic of a divergent step is 0.
  EXPECT_EQ(s.accept_stat(), 0);
  EXPECT_EQ(s.params()(0), 0.5);
  EXPECT_TRUE(logger.entries.empty());
}

TEST(nuts, max_depth_one_takes_one_step) {
  analytic_model model(3, velk_test::standard_normal_density());
  rng_t rng(0, 1, 5, 1);
  unit_nuts sampler(model, rng);
  sampler.set_max_depth(1);
  sampler.set_nominal_stepsize(0.5);
  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 50; ++i) {
    s = sampler.transition(s, logger);
    const columns c = read_columns(sampler);
    EXPECT_EQ(c.n_leapfrog, 1);
    EXPECT_EQ(c.treedepth, 1);
    EXPECT_EQ(c.divergent, 0);
  }
}

// Steps of 0.001 on a standard normal: 1023 steps span about 1 time unit,
// well short of the half period (pi) at which the trajectory turns, so
// only the depth limit stops it.
TEST(nuts, depth_limit_without_rejection) {
  analytic_model model(4, velk_test::standard_normal_density());
  rng_t rng(0, 1, 8, 1);
  unit_nuts sampler(model, rng);
  sampler.set_max_depth(10);
  sampler.set_nominal_stepsize(0.001);
  capture_logger logger;
  sample s(Eigen::VectorXd::Constant(4, 0.3), 0, 0);
  for (int i = 0; i < 5; ++i) {
    s = sampler.transition(s, logger);
    const columns c = read_columns(sampler);
    EXPECT_EQ(c.treedepth, 10);
    EXPECT_EQ(c.n_leapfrog, 1023);
    EXPECT_EQ(c.divergent, 0);
    EXPECT_GT(s.accept_stat(), 0.999);
  }
}

// Counts, and optionally fails, the no-U-turn tests.
class scripted_nuts : public unit_nuts {
 public:
  using unit_nuts::unit_nuts;
  int calls = 0;
  int fail_call = -1;  // 1-based index of the call that returns false
  bool compute_criterion(const Eigen::VectorXd&, const Eigen::VectorXd&,
                         const Eigen::VectorXd&) override {
    return ++calls != fail_call;
  }
};

// Every merge, in a subtree or at the top, makes its three tests: the
// doublings 0 .. D-1 hold 2^k - 1 subtree merges and one top merge each,
// 3 (2^D - 1) tests in all.
TEST(nuts, three_tests_per_merge) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 5, 1);
  scripted_nuts sampler(model, rng);
  sampler.set_max_depth(4);
  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(2), 0, 0);
  s = sampler.transition(s, logger);
  EXPECT_EQ(sampler.calls, 3 * 15);
  EXPECT_EQ(read_columns(sampler).n_leapfrog, 15);
  EXPECT_EQ(read_columns(sampler).treedepth, 4);
}

// A failing test at the top, after doubling 0, still counts that doubling
// and its subtree takes part in the selection; a failing test inside the
// subtree of doubling 1 discards that subtree but counts its two steps.
// Neither failure cuts the other tests of its merge short.
TEST(nuts, where_a_uturn_is_found_decides_the_depth) {
  analytic_model model(2, velk_test::standard_normal_density());
  struct row {
    int fail_call;
    int calls, treedepth, n_leapfrog;
  };
  for (const row& r : {row{1, 3, 1, 1}, row{3, 3, 1, 1}, row{4, 6, 1, 3},
                       row{6, 6, 1, 3}, row{7, 9, 2, 3}}) {
    rng_t rng(0, 1, 5, 1);
    scripted_nuts sampler(model, rng);
    sampler.fail_call = r.fail_call;
    capture_logger logger;
    sample s(Eigen::VectorXd::Zero(2), 0, 0);
    s = sampler.transition(s, logger);
    EXPECT_EQ(sampler.calls, r.calls) << r.fail_call;
    const columns c = read_columns(sampler);
    EXPECT_EQ(c.treedepth, r.treedepth) << r.fail_call;
    EXPECT_EQ(c.n_leapfrog, r.n_leapfrog) << r.fail_call;
  }
}

TEST(nuts, same_engine_state_same_draws) {
  Eigen::MatrixXd cov(2, 2);
  cov << 1, 0.8, 0.8, 1;
  analytic_model model(
      2, velk_test::gaussian_density(Eigen::VectorXd::Zero(2), cov));
  rng_t rng_a(0, 1, 77, 3), rng_b(0, 1, 77, 3);
  velk::mcmc::dense_e_nuts<model_base, rng_t> a(model, rng_a), b(model, rng_b);
  for (auto* sampler : {&a, &b}) {
    sampler->set_inv_metric(cov);
    sampler->set_nominal_stepsize(0.7);
    sampler->set_stepsize_jitter(0.2);
  }
  capture_logger logger;
  sample sa(Eigen::VectorXd::Zero(2), 0, 0), sb = sa;
  for (int i = 0; i < 100; ++i) {
    sa = a.transition(sa, logger);
    sb = b.transition(sb, logger);
    ASSERT_EQ(sa.params(), sb.params()) << i;
    ASSERT_EQ(sa.accept_stat(), sb.accept_stat()) << i;
  }
}

// Returns the selected point with its momentum, gradient and potential;
// log density is minus its potential, energy its H.
TEST(nuts, returned_draw_is_the_selected_point) {
  analytic_model model(3, velk_test::standard_normal_density());
  rng_t rng(0, 1, 13, 1);
  velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(model, rng);
  Eigen::VectorXd m(3);
  m << 1, 2, 0.5;
  sampler.set_inv_metric(m);
  sampler.set_nominal_stepsize(0.4);
  capture_logger logger;
  sample s(Eigen::VectorXd::Constant(3, 0.2), 0, 0);
  for (int i = 0; i < 20; ++i) {
    s = sampler.transition(s, logger);
    const auto& z = sampler.z();
    EXPECT_EQ(s.params(), z.q);
    EXPECT_DOUBLE_EQ(s.log_density(), -0.5 * z.q.squaredNorm());
    EXPECT_EQ(s.log_density(), -z.V);
    EXPECT_EQ(z.g, z.q);
    EXPECT_EQ(z.inv_metric, m);
    const double T = 0.5 * (z.p.array().square() * m.array()).sum();
    EXPECT_DOUBLE_EQ(read_columns(sampler).energy, z.V + T);
    EXPECT_GE(s.accept_stat(), 0);
    EXPECT_LE(s.accept_stat(), 1);
  }
}

// In the funnel's neck a step size fit for its mouth diverges. A divergent
// transition keeps its accepted doublings and counts the steps of the
// subtree it discarded: 2^depth to 2^(depth+1) - 1 steps.
TEST(nuts, funnel_divergences_count_the_discarded_subtree) {
  analytic_model model(10, velk_test::funnel_density());
  rng_t rng(0, 1, 99, 1);
  unit_nuts sampler(model, rng);
  sampler.set_nominal_stepsize(1.0);
  sampler.set_max_depth(8);
  capture_logger logger;
  Eigen::VectorXd start = Eigen::VectorXd::Constant(10, 0.5);
  start(0) = -2;
  sample s(start, 0, 0);
  int divergent = 0;
  for (int i = 0; i < 500; ++i) {
    s = sampler.transition(s, logger);
    const columns c = read_columns(sampler);
    if (c.divergent == 0) continue;
    ++divergent;
    const double d = c.treedepth;
    EXPECT_GE(c.n_leapfrog, std::pow(2, d));
    EXPECT_LE(c.n_leapfrog, std::pow(2, d + 1) - 1);
  }
  EXPECT_GT(divergent, 10);
}

TEST(nuts, other_exceptions_end_the_transition) {
  analytic_model model(
      2, velk_test::failing_density<std::invalid_argument>("size mismatch"));
  rng_t rng(0, 1, 4, 1);
  velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(model, rng);
  capture_logger logger;
  sample s(Eigen::VectorXd::Zero(2), 0, 0);
  try {
    sampler.transition(s, logger);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "size mismatch");
  }
}

}  // namespace

namespace {

// build_tree is public: a caller may start it on a fresh sampler, at a
// depth no transition has reached. Each level's store must exist first.
TEST(nuts, build_tree_called_directly_on_a_fresh_sampler) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 5, 1);
  unit_nuts sampler(model, rng);
  sampler.set_nominal_stepsize(0.01);
  capture_logger logger;
  velk::mcmc::unit_e_point& z = sampler.z();
  z.q << 0.3, -0.2;
  z.p << 1, 0.5;
  velk::mcmc::unit_e_metric<model_base, rng_t> metric(model);
  metric.update_potential_gradient(z, logger);
  const double H0 = metric.H(z);

  velk::mcmc::ps_point proposal(2);
  Eigen::VectorXd v_begin(2), v_end(2), p_sum = Eigen::VectorXd::Zero(2),
      p_begin(2), p_end(2);
  int n_leapfrog = 0;
  double log_sum_weight = -std::numeric_limits<double>::infinity();
  double sum_metro_prob = 0;
  // Short steps on a standard normal: no U-turn within 8 steps.
  EXPECT_TRUE(sampler.build_tree(3, proposal, v_begin, v_end, p_sum, p_begin,
                                 p_end, H0, 1, n_leapfrog, log_sum_weight,
                                 sum_metro_prob, logger));
  EXPECT_EQ(n_leapfrog, 8);
  EXPECT_GT(sum_metro_prob, 7.9);
  EXPECT_TRUE(std::isfinite(log_sum_weight));
}

}  // namespace
