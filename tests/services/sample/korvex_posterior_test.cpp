// Four chains of the default adaptive diagonal No-U-Turn service on the
// compiled model and its small example: the chains have converged
// (rank-normalised split R-hat) and their means agree within their
// Monte-Carlo errors, for every parameter.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <models/korvex/korvex_model.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/chain_recorders.hpp>
#include <string>
#include <support/mcmc_diagnostics.hpp>
#include <vector>
#include <velk/io/empty_var_context.hpp>
#include <velk/json/json_data.hpp>
#include <velk/services/sample/hmc_nuts_diag_e_adapt.hpp>

namespace {

TEST(korvex_posterior, four_default_chains_agree) {
  velk_test::one_thread();
  std::ifstream file(KORVEX_SOURCE_DIR "/examples/small.data.json");
  ASSERT_TRUE(file.good());
  velk::json::json_data data(file);
  korvex_model_namespace::korvex_model model(data);

  const std::size_t n = 4;
  std::vector<std::shared_ptr<velk::io::var_context>> init;
  for (std::size_t i = 0; i < n; ++i)
    init.push_back(std::make_shared<velk::io::empty_var_context>());
  std::vector<velk::callbacks::writer> init_writers(n), diagnostic_writers(n);
  std::vector<velk_test::row_recorder> sample_writers(n);
  std::vector<velk::callbacks::structured_writer> metric_writers(n);
  velk::callbacks::interrupt interrupt;
  velk::callbacks::logger quiet;
  // The command line's defaults.
  ASSERT_EQ(
      0, velk::services::sample::hmc_nuts_diag_e_adapt(
             model, n, init, 20240611, 1, 2.0, 1000, 1000, 1, false, 100, 1.0,
             0.0, 10, 0.8, 0.05, 0.75, 10.0, 75, 50, 25, interrupt, quiet,
             init_writers, sample_writers, diagnostic_writers, metric_writers));

  std::vector<std::string> names;
  model.constrained_param_names(names, false, false);
  ASSERT_EQ(12u, names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    velk_test::chains_t chains;
    for (const auto& w : sample_writers) chains.push_back(w.column(name));
    ASSERT_EQ(1000u, chains[0].size());
    // phi_sd, the group-level scale of the four subjects' phi, sits at the
    // wide end of a funnel: the model is centred (phi ~ normal(phi_mu,
    // phi_sd)), so its small values squeeze the subject-level phi, and the
    // default adaptation leaves a few percent of divergent transitions
    // there. Its bulk ESS stays near 500 of 4000 draws (and does not grow
    // in proportion with more draws), so its R-hat carries noise of about
    // 0.01 by itself: 1 + 8 / (2 ESS) with eight split chains. Its chains
    // must still agree within their errors below.
    const double rhat_bound = name == "phi_sd.1" ? 1.03 : 1.01;
    EXPECT_LT(velk_test::rank_split_rhat(chains), rhat_bound);
    // Each chain's mean against the mean of the other three: with 4 chains
    // and 12 parameters 48 comparisons are made, and a bound of 4 standard
    // errors is passed by chance with probability 6e-5 each, 0.3% for the
    // lot.
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<double> others;
      double others_se2 = 0;
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        others.insert(others.end(), chains[j].begin(), chains[j].end());
        const double se = velk_test::mean_mcse(chains[j]);
        others_se2 += se * se;
      }
      const double se_i = velk_test::mean_mcse(chains[i]);
      const double se_others = std::sqrt(others_se2) / (n - 1);
      const double z =
          (velk_test::mean_of(chains[i]) - velk_test::mean_of(others)) /
          std::sqrt(se_i * se_i + se_others * se_others);
      EXPECT_LT(std::fabs(z), 4.0) << "chain " << i;
    }
  }
}

}  // namespace
