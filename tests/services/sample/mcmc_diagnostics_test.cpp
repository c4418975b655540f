// The test helper's diagnostics on sequences with known answers: a
// hand-computed R-hat, independent draws (R-hat 1, ESS the number of
// draws), AR(1) chains (ESS n (1 - phi) / (1 + phi)), chains that
// disagree, and the errors and shifts of chain means.

#include <gtest/gtest.h>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>
#include <cmath>
#include <support/mcmc_diagnostics.hpp>
#include <vector>

namespace {

using velk_test::chains_t;

// m chains of n draws of x_t = phi x_{t-1} + sqrt(1 - phi^2) e_t, started
// from the stationary N(0, 1).
chains_t ar1_chains(std::size_t m, std::size_t n, double phi,
                    unsigned int seed) {
  boost::random::mixmax rng(0, 1, seed, 0);
  boost::random::normal_distribution<double> normal;
  chains_t chains(m);
  for (auto& c : chains) {
    double x = normal(rng);
    for (std::size_t t = 0; t < n; ++t) {
      c.push_back(x);
      x = phi * x + std::sqrt(1 - phi * phi) * normal(rng);
    }
  }
  return chains;
}

// Means 2.5 and 3.5, within variance 5/3: R-hat = sqrt((3/4 5/3 + 1/2) /
// (5/3)) = sqrt(1.05).
TEST(mcmc_diagnostics, rhat_of_a_hand_computed_pair) {
  EXPECT_NEAR(std::sqrt(1.05), velk_test::rhat({{1, 2, 3, 4}, {2, 3, 4, 5}}),
              1e-12);
  // Split: {1,2} {3,4} {2,3} {4,5}: W = 1/2, means 1.5 3.5 2.5 4.5 with
  // variance 5/3; pooled 1/4 + 5/3.
  EXPECT_NEAR(std::sqrt((0.25 + 5.0 / 3) / 0.5),
              velk_test::split_rhat({{1, 2, 3, 4}, {2, 3, 4, 5}}), 1e-12);
}

TEST(mcmc_diagnostics, normal_quantile_and_ranks) {
  EXPECT_NEAR(1.959963985, velk_test::normal_quantile(0.975), 1e-8);
  EXPECT_NEAR(-2.326347874, velk_test::normal_quantile(0.01), 1e-8);
  EXPECT_EQ(0.0, velk_test::normal_quantile(0.5));
  // Ties share their average rank: 1.5, 1.5, 3 of 3.
  const chains_t z = velk_test::rank_normalize({{1, 1, 2}});
  EXPECT_EQ(z[0][0], z[0][1]);
  EXPECT_NEAR(velk_test::normal_quantile((1.5 - 0.375) / 3.25), z[0][0], 1e-15);
  EXPECT_NEAR(velk_test::normal_quantile((3 - 0.375) / 3.25), z[0][2], 1e-15);
}

// Independent draws: R-hat deviates from 1 by O(1/n). The ESS estimate
// also sums the pairs of noise autocorrelations (sd sqrt(2/8000) each)
// that happen to be positive before the first negative one, which biases
// it low by a few percent; over seeds it spreads from about 6900 to 7950,
// so 8000 +- 1300 holds it without hiding a factor-of-two error.
TEST(mcmc_diagnostics, independent_draws) {
  const chains_t chains = ar1_chains(4, 2000, 0.0, 7);
  EXPECT_LT(std::fabs(velk_test::split_rhat(chains) - 1), 0.005);
  EXPECT_LT(velk_test::rank_split_rhat(chains), 1.005);
  EXPECT_NEAR(8000, velk_test::ess(chains), 1300);
  EXPECT_NEAR(8000, velk_test::bulk_ess(chains), 1300);
  // The standard error of a mean of 2000 independent unit-variance draws.
  EXPECT_NEAR(1 / std::sqrt(2000.0), velk_test::mean_mcse(chains[0]), 0.003);
}

// phi = 0.8: ESS = 8000 * 0.2 / 1.8 = 889. The estimate's error grows with
// the autocorrelation time (9 here): over seeds it spreads from about 700
// to 980, inside 889 +- 250.
TEST(mcmc_diagnostics, autocorrelated_draws) {
  const chains_t chains = ar1_chains(4, 2000, 0.8, 11);
  EXPECT_NEAR(8000 * 0.2 / 1.8, velk_test::ess(chains), 250);
  EXPECT_NEAR(8000 * 0.2 / 1.8, velk_test::bulk_ess(chains), 250);
  EXPECT_LT(velk_test::split_rhat(chains), 1.01);
}

// One chain shifted by one standard deviation, or a trend within each
// chain, is flagged.
TEST(mcmc_diagnostics, disagreeing_chains) {
  chains_t shifted = ar1_chains(4, 1000, 0.0, 13);
  for (double& v : shifted[3]) v += 1;
  EXPECT_GT(velk_test::split_rhat(shifted), 1.05);
  EXPECT_GT(velk_test::rank_split_rhat(shifted), 1.05);

  chains_t trending = ar1_chains(4, 1000, 0.0, 17);
  for (auto& c : trending)
    for (std::size_t t = 0; t < c.size(); ++t) c[t] += 2.0 * t / c.size();
  EXPECT_LT(velk_test::rhat(trending), 1.01);
  EXPECT_GT(velk_test::split_rhat(trending), 1.05);
}

// Chain means against the others'. Four chains of 1000 independent unit
// normals: a difference of means has standard deviation sqrt(1/1000 +
// 1/3000) = 0.0365, so z stays within 4 and the shift within 0.15 (four
// standard deviations), and the pooled mean's error is 1/sqrt(4000) =
// 0.0158 (from 0.0149 to 0.0179 on 99.8% of seeds, for the noise of the
// estimated ESS). Shifting chain 3 by 0.5 gives it z = 0.5 / 0.0365 = 13.7
// (within 4 of it for the noise of the z and of the estimated errors) and a
// shift of 0.5 in the others' standard deviations, and moves the others'
// means by 0.5 / 3 the other way.
TEST(mcmc_diagnostics, chain_means_against_the_others) {
  chains_t chains = ar1_chains(4, 1000, 0.0, 19);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_LT(std::fabs(velk_test::chain_mean_z(chains, i)), 4) << i;
    EXPECT_LT(std::fabs(velk_test::chain_mean_shift(chains, i)), 0.15) << i;
  }
  EXPECT_NEAR(1 / std::sqrt(4000.0), velk_test::pooled_mean_mcse(chains),
              0.0025);

  for (double& v : chains[3]) v += 0.5;
  EXPECT_NEAR(13.7, velk_test::chain_mean_z(chains, 3), 4);
  EXPECT_NEAR(0.5, velk_test::chain_mean_shift(chains, 3), 0.15);
  EXPECT_NEAR(-0.5 / 3, velk_test::chain_mean_shift(chains, 0), 0.15);

  // A chain that never moves has no error of its own: its z is NaN, which
  // fails any bound, while its shift is its distance from the others.
  chains[3].assign(1000, 5.0);
  EXPECT_TRUE(std::isnan(velk_test::chain_mean_z(chains, 3)));
  EXPECT_NEAR(5, velk_test::chain_mean_shift(chains, 3), 0.3);
}

// The error of the pooled mean follows the chains' autocorrelation: with
// phi = 0.8 the ESS of 4 x 2000 draws is 889, so the error is sqrt(1 /
// 889) = 0.0335; the estimate is skewed (from 0.029 to 0.042 on 99.8% of
// seeds) but far from the 0.0112 of as many independent draws.
TEST(mcmc_diagnostics, pooled_mean_error_of_autocorrelated_draws) {
  const double se =
      velk_test::pooled_mean_mcse(ar1_chains(4, 2000, 0.8, 23));
  EXPECT_GT(se, 0.028);
  EXPECT_LT(se, 0.043);
}

}  // namespace
