// The fused choice terms against the categorical density they stand for:
// the double form against categorical_logit_lpmf on doubles, the form with
// partials against the density on the tape, values bit for bit, partials
// up to rounding, over chunk boundaries and far-apart log odds.

#include <models/korvex/choice_likelihood.hpp>

#include <velk/math.hpp>
#include <velk/math/rev.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::learner_state;
using velk::math::var;
using vector_v = Eigen::Matrix<var, Eigen::Dynamic, 1>;

struct trials {
  std::vector<learner_state> states;
  std::vector<std::uint8_t> arms;
};

// States like the learner's (v in 0..120, sig in 1..16), some with tied
// arms, as at the start of every pair.
trials random_trials(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> v(0, 120), sig(1, 16);
  std::uniform_int_distribution<int> arm(0, 3);
  trials t;
  for (std::size_t i = 0; i < n; ++i) {
    learner_state x;
    const bool tied = i % 7 == 0;
    for (int k = 0; k < 4; ++k) {
      x.v[k] = tied ? 50.0 : v(rng);
      x.sig[k] = tied ? 4.0 : sig(rng);
    }
    t.states.push_back(x);
    t.arms.push_back(static_cast<std::uint8_t>(arm(rng)));
  }
  return t;
}

Eigen::VectorXd v_of(const learner_state& x) {
  return Eigen::Map<const Eigen::Vector4d>(x.v);
}
Eigen::VectorXd sig_of(const learner_state& x) {
  return Eigen::Map<const Eigen::Vector4d>(x.sig);
}

struct coefficients {
  double beta, phi;
};
// Near a fit, steep, and far enough apart that some exponentials underflow.
const coefficients kCoefficients[] = {
    {0.3, 0.1}, {0.05, -1.5}, {2.0, 3.0}, {9.9, 40.0}, {1e-9, 0.0}};

TEST(KorvexChoiceLikelihood, DoubleTermsAreTheDoubleDensity) {
  const trials t = random_trials(150, 3);
  for (const coefficients& k : kCoefficients)
    for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 150u}) {
      SCOPED_TRACE(::testing::Message()
                   << "beta " << k.beta << ", phi " << k.phi << ", n " << n);
      double expected = -3.25;
      for (std::size_t i = 0; i < n; ++i) {
        const Eigen::VectorXd v = v_of(t.states[i]);
        const Eigen::VectorXd eb = k.phi * sig_of(t.states[i]);
        const double term = velk::math::categorical_logit_lpmf<false>(
            t.arms[i] + 1, k.beta * (v + eb));
        double x[4], lo[4];
        korvex_model_namespace::internal::log_odds(t.states[i], k.beta, k.phi,
                                                   x, lo);
        ASSERT_EQ(term, korvex_model_namespace::internal::choice_log_prob(
                            lo, t.arms[i]))
            << "trial " << i;
        expected += term;
      }
      double total = -3.25;
      korvex_model_namespace::internal::add_choice_terms(
          t.states.data(), t.arms.data(), n, k.beta, k.phi, total);
      EXPECT_EQ(expected, total);
    }
}

TEST(KorvexChoiceLikelihood, TermsWithPartialsAreTheDensityOnTheTape) {
  const trials t = random_trials(150, 5);
  for (const coefficients& k : kCoefficients)
    for (std::size_t n : {1u, 64u, 65u, 150u}) {
      SCOPED_TRACE(::testing::Message()
                   << "beta " << k.beta << ", phi " << k.phi << ", n " << n);
      // Node by node: beta * (v + phi * sig) and the categorical density.
      var beta = k.beta, phi = k.phi;
      var expected = -3.25;
      // Rounding is relative to the size of what is summed: the bonus-
      // weighted values for beta, beta times the uncertainties for phi.
      double scale_beta = 0, scale_phi = 0;
      for (std::size_t i = 0; i < n; ++i) {
        double x[4], lo[4];
        korvex_model_namespace::internal::log_odds(t.states[i], k.beta, k.phi,
                                                   x, lo);
        for (int a = 0; a < 4; ++a) {
          scale_beta = std::max(scale_beta, std::abs(x[a]));
          scale_phi = std::max(scale_phi, k.beta * t.states[i].sig[a]);
        }
        const vector_v v = v_of(t.states[i]).cast<var>();
        const vector_v sig = sig_of(t.states[i]).cast<var>();
        const vector_v eb = velk::math::multiply(phi, sig);
        expected = expected + velk::math::categorical_logit_lpmf<false>(
                                  t.arms[i] + 1, velk::math::multiply(
                                                     beta, velk::math::add(v, eb)));
      }
      velk::math::reverse_sweep(expected);
      double total = -3.25, d_beta = 0.5, d_phi_per_beta = -0.25;
      korvex_model_namespace::internal::add_choice_terms_and_partials(
          t.states.data(), t.arms.data(), n, k.beta, k.phi, total, d_beta,
          d_phi_per_beta);
      EXPECT_EQ(expected.val(), total);
      const double g_beta = d_beta - 0.5;
      const double g_phi = k.beta * (d_phi_per_beta + 0.25);
      EXPECT_NEAR(beta.adj(), g_beta, 1e-12 * n * scale_beta);
      EXPECT_NEAR(phi.adj(), g_phi, 1e-12 * n * scale_phi);
      velk::math::recover_memory();
    }
}

// The check of the density: the first trial whose log odds are not finite
// is reported, naming the first such arm.
TEST(KorvexChoiceLikelihood, FirstLogOddsNotFiniteAreReported) {
  trials t = random_trials(70, 7);
  const double inf = std::numeric_limits<double>::infinity();
  t.states[66].sig[2] = inf;
  t.states[68].sig[0] = inf;
  const std::string message =
      "categorical_logit_lpmf: log odds parameter[3] is inf, but must be "
      "finite!";
  double total = 0, d_beta = 0, d_phi = 0;
  try {
    korvex_model_namespace::internal::add_choice_terms(
        t.states.data(), t.arms.data(), 70, 0.5, 1.0, total);
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(message, e.what());
  }
  try {
    korvex_model_namespace::internal::add_choice_terms_and_partials(
        t.states.data(), t.arms.data(), 70, 0.5, 1.0, total, d_beta, d_phi);
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(message, e.what());
  }
  try {
    korvex_model_namespace::internal::check_choice_log_odds(t.states.data(),
                                                            70, 0.5, -1.0);
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(std::string("categorical_logit_lpmf: log odds parameter[3] is "
                          "-inf, but must be finite!"),
              e.what());
  }
  // Up to trial 66 everything is finite.
  EXPECT_NO_THROW(korvex_model_namespace::internal::check_choice_log_odds(
      t.states.data(), 66, 0.5, 1.0));
}

}  // namespace
