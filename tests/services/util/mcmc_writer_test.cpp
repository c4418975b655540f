// The draw writer: column headers, rows with the model's output completed
// with NaN, what a failing write_array leaves, the adaptation block and the
// timing block, as the output CSV file receives them through a file writer
// with the comment prefix "# ".

#include <gtest/gtest.h>

#include <boost/random/normal_distribution.hpp>
#include <services/message_log.hpp>
#include <services/util/draw_model.hpp>
#include <services/util/string_writer.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/fixed_param_sampler.hpp>
#include <velk/mcmc/unit_e_static_hmc.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/mcmc_writer.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using velk::services::util::mcmc_writer;
using velk_test::draw_model;
using velk_test::message_log;
using velk_test::string_writer;

// A draw at mu = 0.5, tau = exp(-0.2).
velk::mcmc::sample draw() {
  Eigen::VectorXd q(2);
  q << 0.5, -0.2;
  return velk::mcmc::sample(q, -1.25, 0.75);
}

// The multi-chain services keep one draw writer per chain in a vector.
static_assert(std::is_move_constructible<mcmc_writer>::value,
              "draw writers must be movable into a vector");

TEST(mcmc_writer, header_has_the_sampler_columns_between_draw_and_model) {
  struct header_case {
    const char* sampler;
    std::string header;
    std::size_t sampler_columns;
  };
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(1, 1);
  velk::mcmc::fixed_param_sampler fixed;
  velk::mcmc::diag_e_nuts<model_base, rng_t> nuts(model, rng);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> hmc(model, rng);
  const std::vector<std::pair<velk::mcmc::base_mcmc*, header_case>> cases{
      {&fixed, {"fixed_param", "lp__,accept_stat__,mu,tau,sigma,y.1,y.2\n", 0}},
      {&nuts,
       {"nuts",
        "lp__,accept_stat__,stepsize__,treedepth__,n_leapfrog__,divergent__,"
        "energy__,mu,tau,sigma,y.1,y.2\n",
        5}},
      {&hmc,
       {"static",
        "lp__,accept_stat__,stepsize__,int_time__,energy__,mu,tau,sigma,y.1,"
        "y.2\n",
        3}},
  };
  for (const auto& c : cases) {
    string_writer out;
    message_log log;
    velk::callbacks::writer none;
    mcmc_writer writer(out, none, log);
    writer.write_sample_names(draw(), *c.first, model);
    EXPECT_EQ(out.text(), c.second.header) << c.second.sampler;
    EXPECT_EQ(writer.num_sample_columns(), 2u) << c.second.sampler;
    EXPECT_EQ(writer.num_sampler_columns(), c.second.sampler_columns)
        << c.second.sampler;
    EXPECT_EQ(writer.num_model_columns(), 5u) << c.second.sampler;
    EXPECT_TRUE(log.messages.empty());
  }
}

// y is drawn from the chain's engine: the row's last two values are the
// first two normal(mu, sigma) draws of a copy of that engine.
TEST(mcmc_writer, row_is_draw_then_sampler_then_model_values) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(4, 1);
  rng_t copy = rng;
  velk::mcmc::fixed_param_sampler sampler;
  string_writer out(18);
  message_log log;
  velk::callbacks::writer none;
  mcmc_writer writer(out, none, log);
  writer.write_sample_names(draw(), sampler, model);
  writer.write_sample_params(rng, draw(), sampler, model);

  const double tau = std::exp(-0.2);
  boost::random::normal_distribution<double> normal(0.5, 2 * tau);
  std::stringstream expected;
  expected.precision(18);
  expected << -1.25 << ',' << 0.75 << ',' << 0.5 << ',' << tau << ',' << 2 * tau
           << ',';
  expected << normal(copy);
  expected << ',' << normal(copy) << '\n';
  EXPECT_EQ(out.lines().at(1) + "\n", expected.str());
  EXPECT_TRUE(log.messages.empty());
}

// The draw writer of a fixed-parameter chain over draw_model, its header
// written: what rows() writes and logs for the draw.
struct fixed_param_rows {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(4, 1);
  velk::mcmc::fixed_param_sampler sampler;
  string_writer out;
  message_log log;
  velk::callbacks::writer none;
  mcmc_writer writer{out, none, log};

  void rows(int n) {
    writer.write_sample_names(draw(), sampler, model);
    for (int i = 0; i < n; ++i)
      writer.write_sample_params(rng, draw(), sampler, model);
  }
};

// What the model prints while writing the row goes to the logger once.
TEST(mcmc_writer, model_messages_are_logged_once_per_row) {
  fixed_param_rows f;
  f.model.print_text = "y drawn";
  f.rows(2);
  EXPECT_EQ(f.log.messages,
            (std::vector<std::string>{"info: y drawn", "info: y drawn"}));
  EXPECT_EQ(f.out.lines().size(), 3u);
}

// A generated quantity out of its support: the row still comes, with the
// parameters and the transformed parameter and NaN where y was not
// computed; the printed text and the reason are logged at info, once each.
TEST(mcmc_writer, domain_error_in_write_array_writes_a_nan_filled_row) {
  fixed_param_rows f;
  f.model.gq_fail_above = 0.25;
  f.model.print_text = "computing y";
  f.rows(1);
  EXPECT_EQ(f.out.lines().at(1), "-1.25,0.75,0.5,0.818731,1.63746,nan,nan");
  EXPECT_EQ(f.log.messages,
            (std::vector<std::string>{
                "info: computing y",
                "info: draw_model: mu is 0.5, but must be less than or equal "
                "to 0.25"}));
}

TEST(mcmc_writer, other_write_array_failure_passes_on_without_a_row) {
  fixed_param_rows f;
  f.model.other_failure = true;
  f.model.print_text = "about to fail";
  try {
    f.rows(1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "draw_model: disk on fire");
  }
  EXPECT_EQ(f.out.lines().size(), 1u);
  EXPECT_EQ(f.log.messages,
            (std::vector<std::string>{"info: about to fail",
                                      "info: draw_model: disk on fire"}));
}

// A model output shorter than its names is completed to the header's width.
TEST(mcmc_writer, short_model_output_is_completed_with_nan) {
  fixed_param_rows f;
  f.model.short_by = 2;
  f.rows(1);
  EXPECT_EQ(f.out.lines().at(1), "-1.25,0.75,0.5,0.818731,1.63746,nan,nan");
}

TEST(mcmc_writer, diagnostic_file_has_positions_momenta_and_gradients) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(4, 1);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
  message_log log;
  velk::mcmc::sample start = draw();
  const velk::mcmc::sample s = sampler.transition(start, log);
  string_writer out, diagnostics;
  mcmc_writer writer(out, diagnostics, log);
  writer.write_diagnostic_names(s, sampler, model);
  writer.write_diagnostic_row(s, sampler);

  std::stringstream row;
  const auto& z = sampler.z();
  row << s.log_density() << ',' << s.accept_stat() << ','
      << sampler.get_current_stepsize() << ',' << sampler.get_int_time() << ',';
  std::vector<double> energy;
  sampler.get_sampler_params(energy);
  row << energy.back();
  for (const Eigen::VectorXd* v : {&z.q, &z.p, &z.g})
    for (Eigen::Index i = 0; i < 2; ++i) row << ',' << (*v)(i);
  EXPECT_EQ(diagnostics.lines(),
            (std::vector<std::string>{
                "lp__,accept_stat__,stepsize__,int_time__,energy__,mu,tau,"
                "p_mu,p_tau,g_mu,g_tau",
                row.str()}));
  EXPECT_EQ(out.text(), "");
  EXPECT_TRUE(log.messages.empty());
}

TEST(mcmc_writer, adaptation_block_is_step_size_and_metric) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(4, 1);
  velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(model, rng);
  Eigen::VectorXd inv_metric(2);
  inv_metric << 0.25, 1.5e-7;
  sampler.set_inv_metric(inv_metric);
  sampler.set_nominal_stepsize(0.8);
  string_writer out(18);
  message_log log;
  velk::callbacks::writer none;
  mcmc_writer writer(out, none, log);
  writer.write_adapt_finish(sampler);
  EXPECT_EQ(out.text(),
            "# Adaptation terminated\n"
            "# Step size = 0.8\n"
            "# Diagonal elements of inverse mass matrix:\n"
            "# 0.25, 1.5e-07\n");
}

// Six significant digits whatever the precision of the file; both files
// get the block and the logger the three lines between empty ones.
TEST(mcmc_writer, timing_block_has_six_significant_digits) {
  struct timing_case {
    double warmup, sampling;
    std::vector<std::string> lines;
  };
  const timing_case cases[] = {
      {0.123,
       4.5,
       {"# ", "#  Elapsed Time: 0.123 seconds (Warm-up)",
        "#                4.5 seconds (Sampling)",
        "#                4.623 seconds (Total)", "# "}},
      {1234567.8,
       0,
       {"# ", "#  Elapsed Time: 1.23457e+06 seconds (Warm-up)",
        "#                0 seconds (Sampling)",
        "#                1.23457e+06 seconds (Total)", "# "}},
      {0,
       2.0 / 3,
       {"# ", "#  Elapsed Time: 0 seconds (Warm-up)",
        "#                0.666667 seconds (Sampling)",
        "#                0.666667 seconds (Total)", "# "}},
  };
  for (const timing_case& c : cases) {
    string_writer out(18), diagnostics(3);
    message_log log;
    mcmc_writer writer(out, diagnostics, log);
    writer.write_timing(c.warmup, c.sampling);
    EXPECT_EQ(out.lines(), c.lines) << c.warmup;
    EXPECT_EQ(diagnostics.lines(), c.lines) << c.warmup;
    std::vector<std::string> logged{"info: "};
    for (std::size_t i = 1; i < 4; ++i)
      logged.push_back("info: " + c.lines[i].substr(2));
    logged.push_back("info: ");
    EXPECT_EQ(log.messages, logged) << c.warmup;
  }
}

}  // namespace
