// A warm-up without a terminal buffer: the last window closes on the last
// warm-up iteration, the step size is searched afresh under the new metric
// and the dual averaging restarts with no update to follow. Sampling must
// then run at that searched step size, not at exp(0) = 1 from the empty
// average; with a short terminal buffer the average of its updates is kept.

#include <gtest/gtest.h>

#include <cmath>
#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>
#include <mcmc/sampler_name.hpp>
#include <set>
#include <string>
#include <vector>
#include <velk/mcmc/adapt_dense_e_nuts.hpp>
#include <velk/mcmc/adapt_dense_e_static_hmc.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/mcmc/adapt_diag_e_static_hmc.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/make_chain_rng.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;

// Means (1, -2, 0), standard deviations (0.2, 2, 1), correlation 0.9
// between the first two.
const analytic_model& target() {
  static const analytic_model model(
      3, velk_test::gaussian_density(
             Eigen::Vector3d(1, -2, 0),
             (Eigen::Matrix3d() << 0.04, 0.36, 0, 0.36, 4, 0, 0, 0, 1)
                 .finished()));
  return model;
}

template <class Sampler, bool Static>
struct kind {
  using sampler = Sampler;
  static constexpr bool is_static = Static;
};

template <template <class, class> class S>
using on = S<model_base, rng_t>;

using windowed_samplers =
    ::testing::Types<kind<on<velk::mcmc::adapt_diag_e_nuts>, false>,
                     kind<on<velk::mcmc::adapt_dense_e_nuts>, false>,
                     kind<on<velk::mcmc::adapt_diag_e_static_hmc>, true>,
                     kind<on<velk::mcmc::adapt_dense_e_static_hmc>, true>>;

// Tests named by the sampler's kernel.
struct kernel_name {
  template <class K>
  static std::string GetName(int) {
    return velk_test::sampler_name<typename K::sampler>::value;
  }
};

template <class K>
class no_terminal_buffer : public ::testing::Test {};
TYPED_TEST_SUITE(no_terminal_buffer, windowed_samplers, kernel_name);

constexpr int num_warmup = 150;

struct warmup_end {
  double step_in_force;  // the nominal step size before disengaging
  double counter;        // updates since the last restart
};

// One chain of the sampler K, from a fixed seed.
template <class K>
struct chain {
  velk_test::capture_logger logger;
  rng_t rng = velk::services::util::make_chain_rng(34, 1);
  typename K::sampler sampler{target(), rng};
  sample s{Eigen::VectorXd::Zero(3), 0, 0};

  // 150 warm-up iterations with buffers 25 and term_buffer, first window
  // 25, started from a step size of 1 (so that a sampler left at 1 is not
  // told apart by luck). With term_buffer 0 the windows close at 49 and
  // 149.
  warmup_end warm_up(int term_buffer) {
    if constexpr (K::is_static)
      sampler.set_stepsize_and_int_time(1, 2);
    else
      sampler.set_nominal_stepsize(1);
    sampler.get_stepsize_adaptation().set_mu(std::log(10.0));
    sampler.get_stepsize_adaptation().set_delta(0.8);
    sampler.set_window_params(num_warmup, 25, term_buffer, 25, logger);
    sampler.engage_adaptation();
    for (int i = 0; i < num_warmup; ++i) s = sampler.transition(s, logger);
    return {sampler.get_nominal_stepsize(),
            sampler.get_stepsize_adaptation().get_counter()};
  }
};

TYPED_TEST(no_terminal_buffer, sampling_keeps_the_searched_step_size) {
  chain<TypeParam> c;
  auto& sampler = c.sampler;
  const warmup_end end = c.warm_up(0);
  const auto& adaptation = sampler.get_stepsize_adaptation();
  // The last transition closed a window: searched, then restarted around
  // ten times the searched step, with no update since.
  ASSERT_EQ(end.counter, 0);
  EXPECT_EQ(adaptation.get_mu(), std::log(10 * end.step_in_force));
  int steps_in_force = 0;
  if constexpr (TypeParam::is_static) steps_in_force = sampler.get_num_steps();

  sampler.disengage_adaptation();
  EXPECT_EQ(sampler.get_nominal_stepsize(), end.step_in_force);
  EXPECT_NE(sampler.get_nominal_stepsize(), 1);
  if constexpr (TypeParam::is_static) {
    // The step count was set for the searched step and stays with it.
    EXPECT_EQ(sampler.get_num_steps(), steps_in_force);
    const double steps = 2 / sampler.get_nominal_stepsize();
    EXPECT_EQ(sampler.get_num_steps(),
              steps < 1 ? 1 : static_cast<int>(steps));
  }

  // The draws move. The searched step size is tuned to one leapfrog step,
  // not to a trajectory, so how well they move depends on the chain; this
  // one takes between 18% (diag_e No-U-Turn) and 88% (diag_e static) of
  // its proposals.
  double accept_sum = 0;
  std::set<std::vector<double>> distinct;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    c.s = sampler.transition(c.s, c.logger);
    accept_sum += c.s.accept_stat();
    distinct.insert(std::vector<double>(c.s.params().data(),
                                        c.s.params().data() + 3));
  }
  EXPECT_GT(accept_sum / n, 0.1);
  EXPECT_GT(distinct.size(), n / 4u);
  EXPECT_EQ(c.logger.count("error"), 0);
}

// A terminal buffer of even two updates keeps the dual average, not the
// last iterate.
TYPED_TEST(no_terminal_buffer, short_buffer_keeps_the_dual_average) {
  chain<TypeParam> c;
  auto& sampler = c.sampler;
  const warmup_end end = c.warm_up(2);
  ASSERT_EQ(end.counter, 2);
  sampler.disengage_adaptation();
  EXPECT_EQ(sampler.get_nominal_stepsize(),
            std::exp(sampler.get_stepsize_adaptation().get_log_step_average()));
  EXPECT_NE(sampler.get_nominal_stepsize(), end.step_in_force);
}

}  // namespace
