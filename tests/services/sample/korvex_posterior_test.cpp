// Four chains of the default adaptive diagonal No-U-Turn service (the
// command line's defaults: 1000 warm-up iterations and 1000 draws, target
// acceptance 0.8, tree depth up to 10) on posteriors of the compiled
// model's shape: two group-level locations and scales, and two parameters
// for each of four subjects.
//
// On a non-centred hierarchy of that shape, whose moments are known, the
// chains converge (rank-normalised split R-hat below 1.01), agree with each
// other within their Monte-Carlo errors and with the known means and
// variances. On the compiled model itself, which is centred, only what its
// funnel allows is asked; the figures are in that test.
//
// Every bound was measured over thousands of seeds (figures below) and set
// beyond the largest value seen, so that a test fails for a faulty sampler
// and not for an unlucky seed or a change in the last bits of a gradient.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <models/korvex/korvex_model.hpp>
#include <services/sample/hierarchy_model.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/chain_recorders.hpp>
#include <string>
#include <support/hmc_service_call.hpp>
#include <support/mcmc_diagnostics.hpp>
#include <vector>
#include <velk/io/empty_var_context.hpp>
#include <velk/json/json_data.hpp>

namespace {

constexpr std::size_t num_chains = 4;
constexpr int num_draws = 1000;

// The draws of four default chains, started from random initial values.
struct default_chains {
  int code = -1;
  std::vector<velk_test::row_recorder> out;

  velk_test::chains_t column(const std::string& name) const {
    velk_test::chains_t chains;
    for (const auto& w : out) chains.push_back(w.column(name));
    return chains;
  }
};

default_chains run_default_chains(velk::model::model_base& model,
                                  unsigned int seed) {
  velk_test::one_thread();
  std::vector<std::shared_ptr<velk::io::var_context>> init;
  for (std::size_t i = 0; i < num_chains; ++i)
    init.push_back(std::make_shared<velk::io::empty_var_context>());
  std::vector<velk::callbacks::writer> init_writers(num_chains),
      diagnostic_writers(num_chains);
  std::vector<velk::callbacks::structured_writer> metric_writers(num_chains);
  velk::callbacks::interrupt interrupt;
  velk::callbacks::logger quiet;
  default_chains result;
  result.out.resize(num_chains);
  velk_test::hmc_service_settings s;
  s.seed = seed;
  s.num_samples = num_draws;
  result.code = velk_test::run_hmc_service(
      velk_test::hmc_service_named("hmc_nuts_diag_e_adapt"), model, num_chains,
      init, nullptr, s, interrupt, quiet, init_writers, result.out,
      diagnostic_writers, metric_writers);
  return result;
}

double total_divergences(const default_chains& run) {
  double total = 0;
  for (const auto& chain : run.column("divergent__"))
    for (double d : chain) total += d;
  return total;
}

// Figures over 2000 seeds of this test: the largest R-hat of a run 1.0071;
// the largest |z| of a chain's mean against the other three 4.5 (4 would
// fail one seed in 400, as 48 comparisons at 6e-5 each predict); the
// largest |z| of a pooled mean against the known one 4.9 and of a pooled
// variance 5.9, whose tail is the heavier for the skew of the squared
// deviations and the noise of their estimated errors; at most 21 divergent
// transitions of 4000. A kernel that always takes the newest subtree's
// proposal, or inverts the selection inside a subtree, shrinks the step
// size fourfold and diverges tens of times per chain, and chains stop
// agreeing; one with the sign of the weights flipped, or momenta drawn for
// the wrong metric, misses every bound.
TEST(korvex_posterior, four_default_chains_agree_on_a_non_centred_hierarchy) {
  velk_test::analytic_model model(12, velk_test::two_hierarchies_density());
  const velk_test::posterior_moments truth =
      velk_test::two_hierarchies_moments();
  const default_chains run = run_default_chains(model, 20240611);
  ASSERT_EQ(0, run.code);
  EXPECT_LT(total_divergences(run), 40);
  for (int k = 0; k < 12; ++k) {
    const std::string name = "x." + std::to_string(k + 1);
    SCOPED_TRACE(name);
    const velk_test::chains_t chains = run.column(name);
    ASSERT_EQ(static_cast<std::size_t>(num_draws), chains[0].size());
    EXPECT_LT(velk_test::rank_split_rhat(chains), 1.01);
    for (std::size_t i = 0; i < num_chains; ++i)
      EXPECT_LT(std::fabs(velk_test::chain_mean_z(chains, i)), 5.5)
          << "chain " << i;
    const std::vector<double> all = velk_test::pooled(chains);
    EXPECT_NEAR(truth.mean(k), velk_test::mean_of(all),
                6 * velk_test::pooled_mean_mcse(chains));
    velk_test::chains_t squares = chains;
    for (auto& c : squares)
      for (double& x : c) x = (x - truth.mean(k)) * (x - truth.mean(k));
    EXPECT_NEAR(truth.variance(k), velk_test::mean_of(velk_test::pooled(squares)),
                7 * velk_test::pooled_mean_mcse(squares));
  }
}

// The compiled model is centred: phi ~ normal(phi_mu, phi_sd) and beta ~
// normal(beta_mu, beta_sd) with four subjects, so small phi_sd squeezes
// the four phi together, a funnel whose neck a step size fitted to its
// mouth cannot enter. Over 3800 seeds of this test, nearly every chain
// has divergent transitions (median 37 of 1000), and they sit in the neck
// (the median phi_sd at a divergent draw is 0.063 against 0.25 over all
// draws); a chain that enters the neck sticks there (2% of chains return
// their starting point in more than half of their transitions, a few in
// all of them). Such a chain alone lifts the R-hat of every parameter, not
// only of phi_sd: 82% of seeds give some R-hat of 1.01 or more, and 4000
// draws per chain do not cure it (25 of 40 seeds), nor does a target
// acceptance of 0.99 (15 of 40). The same sampler on the non-centred form
// above meets 1.01 on every seed, so the model's geometry is the cause.
//
// What holds for every seed: the largest R-hat of a run was 2.35 (median
// 1.02), and a chain's mean lay within 1.96 standard deviations of the
// posterior from the other chains' mean (median 0.23); a stuck chain's
// own Monte-Carlo error is no guide (|z| > 4 on 8% of seeds, up to 117).
// These bounds still fail a chain that stays where it started, or chains
// that go to different places.
TEST(korvex_posterior, four_default_chains_on_the_small_example) {
  std::ifstream file(KORVEX_SOURCE_DIR "/examples/small.data.json");
  ASSERT_TRUE(file.good());
  velk::json::json_data data(file);
  korvex_model_namespace::korvex_model model(data);
  const default_chains run = run_default_chains(model, 20240611);
  ASSERT_EQ(0, run.code);

  std::vector<std::string> names;
  model.constrained_param_names(names, false, false);
  ASSERT_EQ(12u, names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const velk_test::chains_t chains = run.column(name);
    ASSERT_EQ(static_cast<std::size_t>(num_draws), chains[0].size());
    EXPECT_LT(velk_test::rank_split_rhat(chains), 2.5);
    for (std::size_t i = 0; i < num_chains; ++i)
      EXPECT_LT(std::fabs(velk_test::chain_mean_shift(chains, i)), 2.5)
          << "chain " << i;
  }
}

}  // namespace
