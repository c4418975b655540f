// The first draws of each Hamiltonian kernel for a fixed seed. The order in
// which a transition consumes the engine (jitter, momenta, directions, the
// merge draws depth first, the selection draws, the Metropolis draw) is
// part of what makes a run reproducible: any reordering, a draw too many or
// too few, changes every later value. The values were taken from this
// implementation after it agreed draw for draw with the plain tree builder
// of nuts_reference_test.cpp and passed the moment tests.

#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/dense_e_static_hmc.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>
#include <velk/mcmc/unit_e_static_hmc.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;

// A small correlated target: means (0.5, -1, 2), standard deviations
// (1, 2, 0.5), correlations 0.6 and 0.36.
const analytic_model& target() {
  // Built on the first call and shared by the tests. As a function static it outlives the
  // samplers, which are local to each test.
  static const analytic_model model = [] {
    Eigen::VectorXd mean(3), sd(3);
    mean << 0.5, -1, 2;
    sd << 1, 2, 0.5;
    Eigen::MatrixXd cov(3, 3);
    // Gives variances 1, 4 and 0.25 on the diagonal, and cov(0, 1) = 1 * 2 * 0.6 = 1.2, cov(0, 2)
    // = 1 * 0.5 * 0.36 = 0.18, cov(1, 2) = 2 * 0.5 * 0.6 = 0.6.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        cov(i, j) = sd(i) * sd(j) * std::pow(0.6, std::abs(i - j));
    return analytic_model(3, velk_test::gaussian_density(mean, cov));
  }();
  return model;
}

// Close to the target's variances 1, 4 and 0.25 but not equal to them, and different in each
// coordinate, so that mixing up two entries changes the draws.
Eigen::VectorXd diag_inv_metric() {
  Eigen::VectorXd m(3);
  m << 0.8, 3, 0.3;
  return m;
}

Eigen::MatrixXd dense_inv_metric() {
  Eigen::MatrixXd A(3, 3);
  // Filled row by row. The matrix must stay symmetric and positive definite to have a Cholesky
  // factor; here the leading minors are 1, 3 and 0.54.
  A << 1, 1, 0.2, 1, 4, 0.5, 0.2, 0.5, 0.25;
  return A;
}

// Three transitions from (0, 0, 0) with seed 20240601, chain 1; per draw
// the three parameters, the acceptance statistic and the sampler columns.
template <class Sampler>
std::vector<std::vector<double>> first_draws(Sampler& sampler) {
  velk_test::capture_logger logger;
  sample s(Eigen::VectorXd::Zero(3), 0, 0);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 3; ++i) {
    // Each transition starts from the previous draw and a further advanced engine, so a deviation
    // in the first row usually spreads to the later ones. The first wrong row is the one to look
    // at.
    s = sampler.transition(s, logger);
    std::vector<double> row(s.params().data(), s.params().data() + 3);
    row.push_back(s.accept_stat());
    // Appends to the row and keeps the four values already there. The No-U-Turn kernels add step
    // size, depth, leapfrog count, divergence flag and energy, for nine columns; the static ones
    // add three, for seven.
    sampler.get_sampler_params(row);
    rows.push_back(row);
  }
  return rows;
}

// The tolerance is absolute near zero and relative for large values: 1e-12 for an expected 0,
// about 1.6e-11 for an expected 15. It leaves room for rounding only. The sizes are asserted first
// because the loops index both tables with the same i and j.
void expect_rows(const std::vector<std::vector<double>>& actual,
                 const std::vector<std::vector<double>>& expected,
                 const char* label) {
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i].size(), expected[i].size()) << label << " draw " << i;
    for (std::size_t j = 0; j < actual[i].size(); ++j)
      EXPECT_NEAR(actual[i][j], expected[i][j],
                  1e-12 * (1 + std::abs(expected[i][j])))
          << label << " draw " << i << " column " << j;
  }
}

// Jitter scales the step by 1 + 0.1 * (2u - 1) for a uniform u, so the step size column must lie
// between 0.405 and 0.495.
template <class Sampler>
void configure_nuts(Sampler& sampler) {
  sampler.set_nominal_stepsize(0.45);
  sampler.set_stepsize_jitter(0.1);
  sampler.set_max_depth(6);
}

template <class Sampler>
void configure_static(Sampler& sampler) {
  // The nominal step count is 1.3 / 0.3 = 4.33, cut down to 4. Setting both values in one call
  // keeps the count in line with the step size.
  sampler.set_stepsize_and_int_time(0.3, 1.3);
  sampler.set_stepsize_jitter(0.1);
}

TEST(golden_draws, unit_e_nuts) {
  // Every test makes its own engine from the same seed and chain, so the results don't depend on
  // which tests ran before. The sampler draws from this very object, which therefore has to
  // outlive it.
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  velk::mcmc::unit_e_nuts<model_base, rng_t> sampler(target(), rng);
  configure_nuts(sampler);
  expect_rows(
      first_draws(sampler),
      {
          {0.12054381031480073, -0.7699993299834883, 1.0679827569087208, 1,
           0.42015533669433874, 2, 3, 0, 12.600306160947637},
          {0.33114565411406693, -0.23220924891568412, 3.3715521005591746,
           0.86230124163972677, 0.44568943607837008, 2, 7, 0,
           5.632835527813957},
          {0.67885052045307581, -0.10396659012616344, 3.0692004249552256, 1,
           0.42575740603912865, 2, 3, 0, 5.1975681157570328},
      },
      "unit_e_nuts");
}

// The last row has depth 3 with 15 leapfrog steps: three doublings take 1 + 2 + 4 = 7, and a
// fourth subtree of 8 was built but rejected, so it adds to the count and not to the depth.
TEST(golden_draws, diag_e_nuts) {
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  velk::mcmc::diag_e_nuts<model_base, rng_t> sampler(target(), rng);
  sampler.set_inv_metric(diag_inv_metric());
  configure_nuts(sampler);
  expect_rows(first_draws(sampler),
              {
                  {0.33260708563569474, -0.7734511078408477, 1.4249041207033186,
                   1, 0.42015533669433874, 3, 7, 0, 14.376495160105929},
                  {0.32895316892651694, -1.1571812193549897, 1.8041420183798507,
                   0.98612107406896843, 0.47930324180854172, 2, 3, 0,
                   1.5101572877338807},
                  {0.49237607659281546, -0.70477753549405597,
                   1.8633724867612258, 0.99821137792400338, 0.42272109197328256,
                   3, 15, 0, 0.43248306250334573},
              },
              "diag_e_nuts");
}

// The first step size equals that of the other No-U-Turn tests, since the jitter is drawn before
// anything that depends on the metric. Later ones agree only where the trees before them used up
// the same number of draws, as with the second row here and in the diagonal test.
TEST(golden_draws, dense_e_nuts) {
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  velk::mcmc::dense_e_nuts<model_base, rng_t> sampler(target(), rng);
  sampler.set_inv_metric(dense_inv_metric());
  configure_nuts(sampler);
  expect_rows(first_draws(sampler),
              {
                  {0.41363838222820626, 0.82256986696132917, 1.0302240113807632,
                   1, 0.42015533669433874, 3, 7, 0, 15.395567877259491},
                  {0.44360078364176808, 0.32995028624110923, 1.3367500389909157,
                   1, 0.47930324180854172, 2, 3, 0, 5.7979169303865179},
                  {0.45753668834446565, -0.11352114646582706, 1.973579601369291,
                   0.99770973984507072, 0.48905148266871246, 3, 7, 0,
                   2.8392228784694908},
              },
              "dense_e_nuts");
}

TEST(golden_draws, unit_e_static_hmc) {
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(target(), rng);
  configure_static(sampler);
  expect_rows(
      first_draws(sampler),
      {
          {0.7104899714649805, 0.41520692911814638, 4.3366921477876872, 1,
           0.28010355779622581, 1.3, 15.82530652371306},
          {0.7917787579360529, 1.0154318938218965, 0.19028263310266369,
           0.97253343827620475, 0.29082010176982348, 1.3, 14.685542445111764},
          {1.8461551491650166, 1.9277279463934485, 4.4627928412799838, 1,
           0.27776466601079769, 1.3, 16.285859329734969},
      },
      "unit_e_static_hmc");
}

TEST(golden_draws, diag_e_static_hmc) {
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(target(), rng);
  sampler.set_inv_metric(diag_inv_metric());
  configure_static(sampler);
  expect_rows(
      first_draws(sampler),
      {
          {0.53710417938858435, -1.6850708697790036, 2.206704514747627, 1,
           0.28010355779622581, 1.3, 15.199830928605282},
          {0.27092327143048661, -0.50679585968887197, 1.7191416733032518,
           0.99236947882485294, 0.29082010176982348, 1.3, 0.67962214364821227},
          {1.373818064108526, 1.2764848718297439, 2.1557449800801143, 1,
           0.27776466601079769, 1.3, 2.4685474863640833},
      },
      "diag_e_static_hmc");
}

// The third step size differs from that of the unit and diagonal tests, while the first two agree.
// The second transition has acceptance 1 here and less than 1 there, which fits a Metropolis draw
// that is taken only when the acceptance is below 1 and so shifts the engine by one draw.
TEST(golden_draws, dense_e_static_hmc) {
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  velk::mcmc::dense_e_static_hmc<model_base, rng_t> sampler(target(), rng);
  sampler.set_inv_metric(dense_inv_metric());
  configure_static(sampler);
  expect_rows(
      first_draws(sampler),
      {
          {0.68184637907411472, 0.61277463672120325, 1.5999767385098154, 1,
           0.28010355779622581, 1.3, 15.586825299863323},
          {0.55241279175830726, -0.25095204177687547, 1.7168650936226535, 1,
           0.29082010176982348, 1.3, 1.9204074190441007},
          {0.50323594627057999, 0.49844783192719311, 2.7637609350174954,
           0.989157704117826, 0.29712629071891333, 1.3, 2.5388299074071754},
      },
      "dense_e_static_hmc");
}

}  // namespace
