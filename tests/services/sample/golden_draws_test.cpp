// Golden draws of two services for a fixed seed and chain: a change in the
// order in which a service's engine is consumed (initial values, jitter,
// momenta, the kernel's uniforms, the generated quantities) changes these
// rows.

#include <gtest/gtest.h>

#include <services/message_log.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/draw_model.hpp>
#include <string>
#include <support/gaussian_model.hpp>
#include <support/hmc_service_call.hpp>
#include <vector>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/services/sample/fixed_param.hpp>

namespace {

// The draw rows of a CSV text, without header and comments.
std::vector<std::string> draw_rows(const std::string& text) {
  std::vector<std::string> rows;
  for (const std::string& line : velk_test::split_lines(text))
    if (!line.empty() && line[0] != '#' && line.find("__") == std::string::npos)
      rows.push_back(line);
  return rows;
}

TEST(golden_draws, adaptive_diagonal_nuts_chain) {
  velk_test::gaussian_model model = velk_test::gaussian_model::independent(
      Eigen::Vector2d(1, -1), Eigen::Vector2d(1, 2));
  velk::io::empty_var_context init;
  const velk::io::array_var_context metric({"inv_metric"}, {1.0, 1.0}, {{2}});
  velk::callbacks::interrupt interrupt;
  velk_test::message_log log;
  velk_test::chain_outputs out(1, 6);
  // The command line's defaults but for these.
  velk_test::hmc_service_settings s;
  s.seed = 42;
  s.chain = 3;
  s.num_warmup = 30;
  s.num_samples = 4;
  s.stepsize_jitter = 0.1;
  s.init_buffer = 5;
  s.term_buffer = 5;
  s.window = 10;
  ASSERT_EQ(0, velk_test::run_hmc_service(
                   velk_test::hmc_service_named("hmc_nuts_diag_e_adapt"), model,
                   init, &metric, s, interrupt, log, out.init[0], out.sample[0],
                   out.diagnostic[0], out.metric[0]));
  // lp__, accept_stat__, stepsize__ (jittered), treedepth__, n_leapfrog__,
  // divergent__, energy__, x.1, x.2.
  const std::vector<std::string> golden = {
      "-0.428401,1,1.91125,1,1,0,1.00563,1.3752,-2.69236",
      "-1.65216,0.405104,1.64923,2,3,0,2.72872,1.38901,2.55134",
      "-3.263,0.699317,1.81224,2,3,0,3.79662,-0.802693,2.62011",
      "-2.17555,0.423408,1.74522,2,3,0,4.58192,-1.08243,-0.758557"};
  EXPECT_EQ(golden, draw_rows(out.sample_text(0)));
}

TEST(golden_draws, fixed_param_chain_with_generated_quantities) {
  velk_test::draw_model model;
  velk::io::empty_var_context init;
  velk::callbacks::interrupt interrupt;
  velk_test::message_log log;
  velk_test::chain_outputs out(1, 6);
  ASSERT_EQ(0, velk::services::sample::fixed_param(
                   model, init, 42, 3, 2.0, 3, 1, 100, interrupt, log,
                   out.init[0], out.sample[0], out.diagnostic[0]));
  // lp__, accept_stat__, mu, tau, sigma, then y drawn afresh per row.
  const std::vector<std::string> golden = {
      "0,0,1.80745,2.99833,5.99666,-2.27158,2.7407",
      "0,0,1.80745,2.99833,5.99666,3.66551,5.30408",
      "0,0,1.80745,2.99833,5.99666,15.4819,3.1369"};
  EXPECT_EQ(golden, draw_rows(out.sample_text(0)));
}

}  // namespace
