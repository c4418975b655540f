// The shipped example data sets: both formats hold the same data, the
// model reads them, and its gradient holds on them.

#include "korvex_data.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;

// Each row ties the stem of a pair of data files to the sizes they must hold. The first test reads
// both files of every row, compares the parsed variables and then the log densities of the models
// built from them. The second checks the reverse-mode gradient on the realistic set against
// central differences.
struct example {
  const char* name;
  int nC, nS, nT;
};

const example kExamples[] = {
    {"small", 1, 4, 50}, {"realistic", 2, 20, 200}, {"large", 2, 30, 300}};

TEST(KorvexExamples, BothFormatsHoldTheSameData) {
  for (const example& ex : kExamples) {
    SCOPED_TRACE(ex.name);
    auto json = korvex_test::read_file(
        korvex_test::example_path(std::string(ex.name) + ".data.json"));
    auto rdump = korvex_test::read_file(
        korvex_test::example_path(std::string(ex.name) + ".data.R"));
    for (const char* name : {"nSubjects", "nTrials", "nConditions", "choice"}) {
      EXPECT_EQ(json->vals_i(name), rdump->vals_i(name)) << name;
      EXPECT_EQ(json->dims_i(name), rdump->dims_i(name)) << name;
    }
    EXPECT_EQ(json->vals_r("reward"), rdump->vals_r("reward"));
    EXPECT_EQ(std::vector<std::size_t>(
                  {std::size_t(ex.nC), std::size_t(ex.nS), std::size_t(ex.nT)}),
              json->dims_r("choice"));
    // A few missed trials, and every arm chosen.
    const std::vector<int> choice = json->vals_i("choice");
    for (int k = 0; k <= 4; ++k)
      EXPECT_GT(std::count(choice.begin(), choice.end(), k), 0) << k;
    // Fewer than one trial in twenty may be missed; for the small set of 200 trials that means at
    // most 9.
    EXPECT_LT(std::count(choice.begin(), choice.end(), 0),
              static_cast<long>(choice.size() / 20));

    korvex_model from_json(*json);
    korvex_model from_rdump(*rdump);
    // Gives 12, 88 and 128 for the three sets.
    EXPECT_EQ(std::size_t(4 * ex.nC + 2 * ex.nC * ex.nS),
              from_json.num_params_r());
    std::vector<double> theta(from_json.num_params_r(), -0.5);
    std::vector<int> params_i;
    EXPECT_EQ(from_json.log_prob(theta, params_i, nullptr),
              from_rdump.log_prob(theta, params_i, nullptr));
  }
}

TEST(KorvexExamples, GradientOnTheRealisticSet) {
  auto data =
      korvex_test::read_file(korvex_test::example_path("realistic.data.json"));
  const korvex_model m(*data);
  std::mt19937 rng(61);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> theta;
  // Follows the parameter order beta_mu, phi_mu, beta_sd, phi_sd, two conditions each; then come 2
  // * 20 values for beta and as many for phi, 88 in all.
  for (double centre : {-3.5, 0.0, -1.0, -1.0})
    for (int c = 0; c < 2; ++c) theta.push_back(centre + u(rng));
  for (int k = 0; k < 40; ++k) theta.push_back(-3.5 + u(rng));
  for (int k = 0; k < 40; ++k) theta.push_back(2 * u(rng));
  std::vector<int> params_i;
  std::vector<double> g;
  velk::model::log_prob_grad<true, true>(m, theta, params_i, g);
  const double h = 1e-5;
  for (std::size_t i = 0; i < theta.size(); ++i) {
    std::vector<double> x = theta;
    x[i] = theta[i] + h;
    // Keeps the constants that the gradient call drops; they cancel in up - down. The double
    // propto form would not do, since it drops the density terms altogether.
    const double up = m.log_prob_jacobian(x, params_i, nullptr);
    x[i] = theta[i] - h;
    const double down = m.log_prob_jacobian(x, params_i, nullptr);
    const double fd = (up - down) / (2 * h);
    // Relative tolerance for slopes above 1, absolute below: a slope of 200 may differ by 0.002.
    EXPECT_NEAR(fd, g[i], 1e-5 * std::max(1.0, std::abs(fd)))
        << "coordinate " << i;
  }
}

}  // namespace
