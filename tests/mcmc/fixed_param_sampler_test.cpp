/*
 * Checks the parts of the library that carry state along without moving it: the draw type, the
 * kernel that returns its input, and the default hooks of the sampler base. One test feeds each
 * draw back in as the next input, so that a small change would carry over into later draws. Values
 * are compared exactly, because they are to be copied and not recomputed.
 */
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/base_mcmc.hpp>
#include <velk/mcmc/fixed_param_sampler.hpp>
#include <velk/mcmc/sample.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velk::mcmc::sample;

TEST(sample, copies_hold_all_three_fields_independently) {
  Eigen::VectorXd x(2);
  x << 1.5, -2;
  sample s(x, -3.25, 0.75);
  x(0) = 99;  // the draw owns its copy
  sample copy(s);
  // Starts with five entries, so the assignment has to change the length to two as well as the
  // values.
  sample assigned(Eigen::VectorXd::Zero(5), 0, 0);
  assigned = s;
  for (const sample* t : {&s, &copy, &assigned}) {
    ASSERT_EQ(t->params().size(), 2);
    EXPECT_EQ(t->params()(0), 1.5);
    EXPECT_EQ(t->params()(1), -2);
    EXPECT_EQ(t->log_density(), -3.25);
    EXPECT_EQ(t->accept_stat(), 0.75);
  }
}

TEST(fixed_param_sampler, every_draw_repeats_the_initial_values) {
  velk::mcmc::fixed_param_sampler sampler;
  velk::callbacks::logger logger;
  Eigen::VectorXd init(3);
  // The 1e-300 would vanish if anything of ordinary size were added and taken away again, which
  // the exact comparison below would show.
  init << 0.1, -7, 1e-300;
  sample s(init, 0, 0);
  for (int i = 0; i < 5; ++i) {
    s = sampler.transition(s, logger);
    ASSERT_EQ(s.params().size(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.params()(k), init(k)) << k;
    EXPECT_EQ(s.log_density(), 0);
    EXPECT_EQ(s.accept_stat(), 0);
  }
}

TEST(fixed_param_sampler, takes_draws_without_parameters) {
  velk::mcmc::fixed_param_sampler sampler;
  velk::callbacks::logger logger;
  sample s(Eigen::VectorXd(0), 0, 0);
  s = sampler.transition(s, logger);
  EXPECT_EQ(s.params().size(), 0);
}

TEST(base_mcmc, defaults_leave_the_callers_vectors_untouched) {
  velk::mcmc::fixed_param_sampler sampler;
  velk::mcmc::base_mcmc& base = sampler;
  // Both vectors start non-empty, so a default that cleared them would show up just like one that
  // appended.
  std::vector<std::string> names{"lp__", "accept_stat__"};
  std::vector<double> values{-1, 0.5};
  base.get_sampler_param_names(names);
  base.get_sampler_params(values);
  base.get_sampler_diagnostic_names({"a", "b"}, names);
  base.get_sampler_diagnostics(values);
  EXPECT_EQ(names, (std::vector<std::string>{"lp__", "accept_stat__"}));
  EXPECT_EQ(values, (std::vector<double>{-1, 0.5}));

  struct counting_writer : velk::callbacks::writer {
    int calls = 0;
    void operator()(const std::string&) override { ++calls; }
    void operator()() override { ++calls; }
  } writer;
  base.write_sampler_state(writer);
  EXPECT_EQ(writer.calls, 0);
}

}  // namespace
