// The six adaptive samplers: without adaptation they are their kernels;
// engaged, every transition is followed by the dual-averaging update of the
// step size and, for the diagonal and dense metrics, the windowed metric
// estimate, which is installed, with a fresh step-size search and a
// restart of the dual averaging, exactly where a window closes.

#include <gtest/gtest.h>

#include <cmath>
#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>
#include <mcmc/sampler_name.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/mcmc/adapt_dense_e_nuts.hpp>
#include <velk/mcmc/adapt_dense_e_static_hmc.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/mcmc/adapt_diag_e_static_hmc.hpp>
#include <velk/mcmc/adapt_unit_e_nuts.hpp>
#include <velk/mcmc/adapt_unit_e_static_hmc.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/make_chain_rng.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;

// Means (0.5, -1, 2), standard deviations (1, 3, 0.3), correlation 0.5
// between the first two.
const analytic_model& target() {
  static const analytic_model model = [] {
    Eigen::VectorXd mean(3);
    mean << 0.5, -1, 2;
    Eigen::MatrixXd cov(3, 3);
    cov << 1, 1.5, 0, 1.5, 9, 0, 0, 0, 0.09;
    return analytic_model(3, velk_test::gaussian_density(mean, cov));
  }();
  return model;
}

template <class Adaptive, class Base>
struct pair {
  using adaptive = Adaptive;
  using base = Base;
};

template <template <class, class> class S>
using on = S<model_base, rng_t>;

using all_pairs = ::testing::Types<
    pair<on<velk::mcmc::adapt_unit_e_nuts>, on<velk::mcmc::unit_e_nuts>>,
    pair<on<velk::mcmc::adapt_diag_e_nuts>, on<velk::mcmc::diag_e_nuts>>,
    pair<on<velk::mcmc::adapt_dense_e_nuts>, on<velk::mcmc::dense_e_nuts>>,
    pair<on<velk::mcmc::adapt_unit_e_static_hmc>,
         on<velk::mcmc::unit_e_static_hmc>>,
    pair<on<velk::mcmc::adapt_diag_e_static_hmc>,
         on<velk::mcmc::diag_e_static_hmc>>,
    pair<on<velk::mcmc::adapt_dense_e_static_hmc>,
         on<velk::mcmc::dense_e_static_hmc>>>;

// Tests named by the base kernel.
struct kernel_name {
  template <class P>
  static std::string GetName(int) {
    return velk_test::sampler_name<typename P::base>::value;
  }
};

template <class P>
class adaptive_sampler : public ::testing::Test {};
TYPED_TEST_SUITE(adaptive_sampler, all_pairs, kernel_name);

// One row per transition: position, acceptance and sampler columns.
template <class Sampler>
std::vector<std::vector<double>> draws(Sampler& sampler, int n,
                                       velk::callbacks::logger& logger) {
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < n; ++i) {
    s = sampler.transition(s, logger);
    std::vector<double> row(s.params().data(), s.params().data() + 3);
    row.push_back(s.accept_stat());
    sampler.get_sampler_params(row);
    rows.push_back(row);
  }
  return rows;
}

TYPED_TEST(adaptive_sampler, not_engaged_it_draws_as_its_base) {
  velk_test::capture_logger logger;
  rng_t rng_a = velk::services::util::make_chain_rng(7, 1);
  rng_t rng_b = velk::services::util::make_chain_rng(7, 1);
  typename TypeParam::adaptive adaptive(target(), rng_a);
  typename TypeParam::base base(target(), rng_b);
  adaptive.set_nominal_stepsize(0.4);
  base.set_nominal_stepsize(0.4);
  adaptive.set_stepsize_jitter(0.2);
  base.set_stepsize_jitter(0.2);
  EXPECT_FALSE(adaptive.adapting());
  EXPECT_EQ(draws(adaptive, 30, logger), draws(base, 30, logger));
  EXPECT_EQ(adaptive.get_nominal_stepsize(), 0.4);
}

// With no warm-up transition the dual averaging has nothing to average:
// the step size in force stands, not exp(0) = 1.
TYPED_TEST(adaptive_sampler, disengaging_without_warmup_keeps_the_step_size) {
  rng_t rng = velk::services::util::make_chain_rng(7, 1);
  typename TypeParam::adaptive sampler(target(), rng);
  sampler.set_nominal_stepsize(0.3);
  sampler.engage_adaptation();
  EXPECT_TRUE(sampler.adapting());
  sampler.disengage_adaptation();
  EXPECT_FALSE(sampler.adapting());
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.3);
}

// Disengaging through the adapter's interface reaches the sampler's own
// override, which sets the step size.
TYPED_TEST(adaptive_sampler, adapter_interface_reaches_the_override) {
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(7, 1);
  typename TypeParam::adaptive sampler(target(), rng);
  sampler.set_nominal_stepsize(0.3);
  velk::mcmc::base_adapter& adapter = sampler;
  adapter.engage_adaptation();
  draws(sampler, 3, logger);
  // The last iterate, which the base's own disengaging would leave.
  const double iterate = sampler.get_nominal_stepsize();
  adapter.disengage_adaptation();
  EXPECT_EQ(sampler.get_nominal_stepsize(),
            std::exp(sampler.get_stepsize_adaptation().get_log_step_average()));
  EXPECT_NE(sampler.get_nominal_stepsize(), iterate);
}

// An engaged transition returns its kernel's draw and then takes the next
// dual-averaging iterate as its nominal step size; the static samplers
// recount their steps for it.
TYPED_TEST(adaptive_sampler, engaged_transition_learns_the_step_size) {
  velk_test::capture_logger logger;
  rng_t rng_a = velk::services::util::make_chain_rng(11, 2);
  rng_t rng_b = velk::services::util::make_chain_rng(11, 2);
  typename TypeParam::adaptive adaptive(target(), rng_a);
  typename TypeParam::base base(target(), rng_b);
  adaptive.set_nominal_stepsize(0.5);
  base.set_nominal_stepsize(0.5);
  adaptive.get_stepsize_adaptation().set_mu(std::log(10 * 0.5));
  adaptive.engage_adaptation();

  velk::mcmc::stepsize_adaptation reference;
  reference.set_mu(std::log(10 * 0.5));
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  sample t(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 5; ++i) {
    s = adaptive.transition(s, logger);
    t = base.transition(t, logger);
    ASSERT_EQ(s.params(), t.params()) << "transition " << i;
    ASSERT_EQ(s.accept_stat(), t.accept_stat()) << "transition " << i;
    double step = 0;
    reference.learn_stepsize(step, s.accept_stat());
    ASSERT_EQ(adaptive.get_nominal_stepsize(), step) << "transition " << i;
    EXPECT_EQ(adaptive.get_stepsize_adaptation().get_counter(), i + 1);
    // The kernels then part: the next transition starts from another step.
    base.set_nominal_stepsize(step);
  }
  adaptive.disengage_adaptation();
  EXPECT_EQ(adaptive.get_nominal_stepsize(),
            std::exp(reference.get_log_step_average()));
}

TEST(adaptive_static_hmc, step_count_follows_the_step_size_in_warmup_only) {
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(3, 1);
  velk::mcmc::adapt_diag_e_static_hmc<model_base, rng_t> sampler(target(), rng);
  sampler.set_stepsize_and_int_time(0.2, 1.7);
  sampler.get_stepsize_adaptation().set_mu(std::log(10 * 0.2));
  sampler.set_window_params(200, 75, 50, 25, logger);
  sampler.engage_adaptation();
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 200; ++i) {
    s = sampler.transition(s, logger);
    const double steps = 1.7 / sampler.get_nominal_stepsize();
    ASSERT_EQ(sampler.get_num_steps(), steps < 1 ? 1 : static_cast<int>(steps))
        << "transition " << i;
  }
  const int last_count = sampler.get_num_steps();
  sampler.disengage_adaptation();
  EXPECT_EQ(sampler.get_nominal_stepsize(),
            std::exp(sampler.get_stepsize_adaptation().get_log_step_average()));
  EXPECT_NE(static_cast<int>(1.7 / sampler.get_nominal_stepsize()), last_count);
  EXPECT_EQ(sampler.get_num_steps(), last_count);
}

// The regularised sample variance (diagonal) or covariance (dense) of the
// given draws, as a window of n of them leaves it.
Eigen::VectorXd window_variance(const std::vector<Eigen::VectorXd>& q) {
  const double n = static_cast<double>(q.size());
  Eigen::VectorXd mean = Eigen::VectorXd::Zero(3);
  for (const auto& x : q) mean += x / n;
  Eigen::VectorXd var = Eigen::VectorXd::Zero(3);
  for (const auto& x : q) var += (x - mean).array().square().matrix();
  var /= n - 1;
  return ((n / (n + 5)) * var.array() + 1e-3 * (5 / (n + 5))).matrix();
}

Eigen::MatrixXd window_covariance(const std::vector<Eigen::VectorXd>& q) {
  const double n = static_cast<double>(q.size());
  Eigen::VectorXd mean = Eigen::VectorXd::Zero(3);
  for (const auto& x : q) mean += x / n;
  Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(3, 3);
  for (const auto& x : q) cov += (x - mean) * (x - mean).transpose();
  cov /= n - 1;
  cov *= n / (n + 5);
  cov.diagonal().array() += 1e-3 * (5 / (n + 5));
  return cov;
}

Eigen::VectorXd estimate_of(const std::vector<Eigen::VectorXd>& q,
                            const Eigen::VectorXd&) {
  return window_variance(q);
}
Eigen::MatrixXd estimate_of(const std::vector<Eigen::VectorXd>& q,
                            const Eigen::MatrixXd&) {
  return window_covariance(q);
}

// Runs the default warm-up of 1000 iterations (buffers 75 and 50, first
// window 25) and checks every transition: the metric changes exactly when
// a window closes, at counters 99, 149, 249, 449 and 949, to the
// regularised estimate from that window's own draws; the dual averaging
// then restarts around ten times the freshly searched step size, and
// otherwise counts on, its iterate becoming the nominal step size.
//
// The search at a closing window is checked against a probe: a copy of the
// sampler taken before the transition, with adaptation off, runs the same
// kernel transition from the same engine state, then gets the new metric
// and the dual-averaging iterate and searches with init_stepsize. The
// sampler must end on the probe's step size and leave the engine where the
// probe left it: the search ran once, under the new metric, from the
// iterate, after the kernel's draws. Records the doublings (positive) or
// halvings (negative) of each search in `searches`.
template <class Sampler>
void expect_default_schedule(std::vector<int>& searches) {
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  Sampler sampler(target(), rng);
  sampler.set_nominal_stepsize(1);
  sampler.get_stepsize_adaptation().set_mu(std::log(10.0));
  sampler.set_window_params(1000, 75, 50, 25, logger);
  EXPECT_TRUE(logger.entries.empty());
  sampler.engage_adaptation();

  const std::set<int> closing{99, 149, 249, 449, 949};
  int window_start = 75;
  std::vector<Eigen::VectorXd> window_draws;
  double counter = 0;
  velk::mcmc::stepsize_adaptation reference;
  reference.set_mu(std::log(10.0));
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 1000; ++i) {
    const auto metric_before = sampler.z().inv_metric;
    const rng_t engine_before = rng;
    const sample s_before = s;
    // Shares the engine by reference, as the sampler does.
    Sampler probe(sampler);
    s = sampler.transition(s, logger);
    double iterate = 0;
    reference.learn_stepsize(iterate, s.accept_stat());
    if (i >= window_start) window_draws.push_back(s.params());
    const auto& metric = sampler.z().inv_metric;
    const auto& adaptation = sampler.get_stepsize_adaptation();
    if (closing.count(i)) {
      ASSERT_EQ(window_draws.size(),
                static_cast<std::size_t>(i + 1 - window_start));
      const auto expected = estimate_of(window_draws, metric);
      ASSERT_TRUE(metric.isApprox(expected, 1e-10))
          << "window closing at " << i << "\n"
          << metric << "\nexpected\n"
          << expected;
      EXPECT_EQ(adaptation.get_counter(), 0) << i;
      EXPECT_EQ(adaptation.get_mu(),
                std::log(10 * sampler.get_nominal_stepsize()))
          << i;

      const rng_t engine_after = rng;
      rng = engine_before;
      probe.velk::mcmc::base_adapter::disengage_adaptation();
      sample t = s_before;
      t = probe.transition(t, logger);
      EXPECT_EQ(t.params(), s.params()) << i;
      probe.set_inv_metric(metric);
      probe.set_nominal_stepsize(iterate);
      probe.init_stepsize(logger);
      EXPECT_EQ(sampler.get_nominal_stepsize(), probe.get_nominal_stepsize())
          << "window closing at " << i;
      EXPECT_TRUE(rng == engine_after) << "window closing at " << i;
      rng = engine_after;
      searches.push_back(static_cast<int>(
          std::lround(std::log2(sampler.get_nominal_stepsize() / iterate))));
      reference.set_mu(std::log(10 * sampler.get_nominal_stepsize()));
      reference.restart();
      window_draws.clear();
      window_start = i + 1;
      counter = 0;
    } else {
      ASSERT_EQ(metric, metric_before) << "metric changed at " << i;
      ASSERT_EQ(adaptation.get_counter(), ++counter) << i;
      ASSERT_EQ(sampler.get_nominal_stepsize(), iterate) << i;
    }
  }
  sampler.disengage_adaptation();
  EXPECT_EQ(sampler.get_nominal_stepsize(),
            std::exp(sampler.get_stepsize_adaptation().get_log_step_average()));
  EXPECT_EQ(logger.count("error"), 0);
}

// The searches of this seed are pinned as well, so that a search that never
// moves the step size cannot pass by agreeing with a probe that shares its
// fault.
TEST(adaptive_schedule, diag_e_nuts_installs_each_window_estimate) {
  std::vector<int> searches;
  expect_default_schedule<on<velk::mcmc::adapt_diag_e_nuts>>(searches);
  EXPECT_EQ(searches, (std::vector<int>{2, 1, -1, 1, -1}));
}
TEST(adaptive_schedule, dense_e_nuts_installs_each_window_estimate) {
  std::vector<int> searches;
  expect_default_schedule<on<velk::mcmc::adapt_dense_e_nuts>>(searches);
  EXPECT_EQ(searches, (std::vector<int>{2, -1, -1, 0, 0}));
}
TEST(adaptive_schedule, diag_e_static_hmc_installs_each_window_estimate) {
  std::vector<int> searches;
  expect_default_schedule<on<velk::mcmc::adapt_diag_e_static_hmc>>(searches);
  EXPECT_EQ(searches, (std::vector<int>{2, -2, -2, 0, 0}));
}
TEST(adaptive_schedule, dense_e_static_hmc_installs_each_window_estimate) {
  std::vector<int> searches;
  expect_default_schedule<on<velk::mcmc::adapt_dense_e_static_hmc>>(searches);
  EXPECT_EQ(searches, (std::vector<int>{2, 1, 0, -1, -2}));
}

// The unit metric has no windows: warm-up changes the step size only and
// logs nothing about windows.
template <class Sampler>
void expect_step_size_only() {
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(5, 1);
  Sampler sampler(target(), rng);
  sampler.engage_adaptation();
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 300; ++i) {
    s = sampler.transition(s, logger);
    ASSERT_EQ(sampler.z().inv_metric, Eigen::VectorXd::Ones(3));
    ASSERT_EQ(sampler.get_stepsize_adaptation().get_counter(), i + 1);
  }
  EXPECT_TRUE(logger.entries.empty());
}

TEST(adaptive_schedule, unit_e_nuts_adapts_the_step_size_only) {
  expect_step_size_only<on<velk::mcmc::adapt_unit_e_nuts>>();
}
TEST(adaptive_schedule, unit_e_static_hmc_adapts_the_step_size_only) {
  expect_step_size_only<on<velk::mcmc::adapt_unit_e_static_hmc>>();
}

// Settings that would wrap around in the schedule's unsigned arithmetic
// are refused when the sampler is configured, whatever the warm-up length,
// and so is a window of 0 where it would be stored; the schedule then
// stays unset and no window closes. A warm-up too short for estimation
// takes a window of 0 with its usual warning.
struct bad_window_case {
  long long num_warmup, init_buffer, term_buffer, window;
  const char* message;
};

template <class Sampler>
void expect_refused_settings() {
  const bad_window_case cases[] = {
      {1000, 75, 50, 0,
       "set_window_params: window is 0, but must be in the interval [1, "
       "4294967295]"},
      {10, 75, 50, -1,
       "set_window_params: window is -1, but must be in the interval [1, "
       "4294967295]"},
      {1000, -1, 50, 25,
       "set_window_params: init_buffer is -1, but must be in the interval "
       "[0, 4294967295]"},
      {1000, 75, -50, 25,
       "set_window_params: term_buffer is -50, but must be in the interval "
       "[0, 4294967295]"},
      {1000, 75, 50, -25,
       "set_window_params: window is -25, but must be in the interval [1, "
       "4294967295]"},
      {-1000, 75, 50, 25,
       "set_window_params: num_warmup is -1000, but must be in the interval "
       "[0, 4294967295]"},
      {1000, 4294967296LL, 50, 25,
       "set_window_params: init_buffer is 4294967296, but must be in the "
       "interval [0, 4294967295]"},
      {1000, 75, 4294967296LL, 25,
       "set_window_params: term_buffer is 4294967296, but must be in the "
       "interval [0, 4294967295]"},
      {1000, 75, 50, 4294967296LL,
       "set_window_params: window is 4294967296, but must be in the interval "
       "[1, 4294967295]"},
  };
  for (const bad_window_case& c : cases) {
    velk_test::capture_logger logger;
    rng_t rng = velk::services::util::make_chain_rng(5, 1);
    Sampler sampler(target(), rng);
    try {
      sampler.set_window_params(c.num_warmup, c.init_buffer, c.term_buffer,
                                c.window, logger);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(logger.entries.empty()) << c.message;
  }
  // The largest values are still taken.
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(5, 1);
  Sampler sampler(target(), rng);
  EXPECT_NO_THROW(sampler.set_window_params(
      4294967295LL, 4294967295LL, 4294967295LL, 4294967295LL, logger));

  velk_test::capture_logger short_logger;
  Sampler short_warmup(target(), rng);
  EXPECT_NO_THROW(short_warmup.set_window_params(10, 75, 50, 0, short_logger));
  ASSERT_EQ(short_logger.entries.size(), 3u);
  EXPECT_EQ(short_logger.entries[1].message,
            "         performed for num_warmup < 20");
  const auto metric = short_warmup.z().inv_metric;
  short_warmup.engage_adaptation();
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 10; ++i) s = short_warmup.transition(s, short_logger);
  EXPECT_EQ(short_warmup.z().inv_metric, metric);
}

TEST(adaptive_settings, diag_e_nuts_refuses_window_settings_out_of_range) {
  expect_refused_settings<on<velk::mcmc::adapt_diag_e_nuts>>();
}
TEST(adaptive_settings, dense_e_nuts_refuses_window_settings_out_of_range) {
  expect_refused_settings<on<velk::mcmc::adapt_dense_e_nuts>>();
}
TEST(adaptive_settings,
     diag_e_static_hmc_refuses_window_settings_out_of_range) {
  expect_refused_settings<on<velk::mcmc::adapt_diag_e_static_hmc>>();
}
TEST(adaptive_settings,
     dense_e_static_hmc_refuses_window_settings_out_of_range) {
  expect_refused_settings<on<velk::mcmc::adapt_dense_e_static_hmc>>();
}

// Too short a warm-up is announced once, through the sampler's own setter,
// and leaves the metric alone.
TEST(adaptive_settings, short_warmup_warns_and_estimates_nothing) {
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(5, 1);
  on<velk::mcmc::adapt_dense_e_nuts> sampler(target(), rng);
  sampler.set_window_params(19, 75, 50, 25, logger);
  const std::vector<velk_test::capture_logger::entry> expected{
      {"info", "WARNING: No covariance estimation is"},
      {"info", "         performed for num_warmup < 20"},
      {"info", ""}};
  EXPECT_EQ(logger.entries, expected);
  sampler.engage_adaptation();
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  for (int i = 0; i < 19; ++i) s = sampler.transition(s, logger);
  EXPECT_EQ(sampler.z().inv_metric, Eigen::MatrixXd::Identity(3, 3));
}

}  // namespace
