// The compiled log density on var reads the Kalman learner's states,
// computed in double when the model was built, and records the choices of
// each (condition, subject) pair as one node with partials from the forward
// pass. Here the same density is built node by node, with the learner's
// state v and sig as differentiable vectors and every step an operation on
// the tape. Both must give the same value bit for bit, and the same
// gradient up to the rounding of a different order of summation.

#include "korvex_data.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/math.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/transform/deserializer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using korvex_test::data_set;
using korvex_test::format;
using velk::math::var;
using vector_v = Eigen::Matrix<var, Eigen::Dynamic, 1>;

// Reading consumes theta from front to back, so the reads must keep the order beta_mu, phi_mu,
// beta_sd, phi_sd, beta, phi. Terms are then added subject by subject with the condition inside.
// The caller compares values exactly, so even a harmless-looking reordering can fail through
// rounding.
template <bool propto, bool jacobian>
var node_by_node(const data_set& d, std::vector<var>& theta) {
  using velk::model::assign;
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const double sig_obs = 4, decay = 0.9836, sig_diff = 2.8, centre = 50;
  const double sig_obs_sq = velk::math::pow(sig_obs, 2);
  const double decay_sq = velk::math::pow(decay, 2);
  const double sig_diff_sq = velk::math::pow(sig_diff, 2);
  // The pull towards centre per trial is (1 - 0.9836) * 50 = 0.82, which makes 50 the resting
  // point: 0.9836 * 50 + 0.82 = 50.
  const double decay_shift = (1 - decay) * centre;

  std::vector<int> params_i;
  velk::io::deserializer<var> in(theta, params_i);
  var lp(0.0);
  velk::math::accumulator<var> acc;
  const int nC = d.nC, nS = d.nS;
  auto beta_mu =
      in.read_constrain_lub<std::vector<var>, jacobian>(0, 10, lp, nC);
  auto phi_mu = in.read<std::vector<var>>(nC);
  auto beta_sd = in.read_constrain_lb<std::vector<var>, jacobian>(0, lp, nC);
  auto phi_sd = in.read_constrain_lb<std::vector<var>, jacobian>(0, lp, nC);
  auto beta = in.read_constrain_lub<std::vector<std::vector<var>>, jacobian>(
      0, 10, lp, nC, nS);
  auto phi = in.read<std::vector<std::vector<var>>>(nC, nS);

  // Every element must be assigned before it is read. A missed assignment would carry NaN into the
  // total, and EXPECT_EQ then fails because NaN is unequal even to itself.
  const var placeholder(NaN);
  for (int s = 0; s < nS; ++s)
    for (int c = 0; c < nC; ++c) {
      vector_v v = vector_v::Constant(4, placeholder);
      vector_v sig = vector_v::Constant(4, placeholder);
      vector_v eb = vector_v::Constant(4, placeholder);
      assign(v, velk::math::rep_vector(50, 4), "assigning variable v");
      assign(sig, velk::math::rep_vector(4, 4), "assigning variable sig");
      // The two scale priors sit inside the subject loop, so each condition's prior is counted
      // once per subject, three times with 3 subjects. Moving them out would change the density.
      acc.add(velk::math::cauchy_lpdf<propto>(beta_sd[c], 0, 1));
      acc.add(velk::math::cauchy_lpdf<propto>(phi_sd[c], 0, 1));
      acc.add(velk::math::normal_lpdf<propto>(beta[c][s], beta_mu[c],
                                              beta_sd[c]));
      acc.add(
          velk::math::normal_lpdf<propto>(phi[c][s], phi_mu[c], phi_sd[c]));
      for (int t = 0; t < d.nT; ++t) {
        // A choice of 0 means no choice: the trial adds no term and updates no option, but the
        // decay below still runs. Other choices count from 1, as the lpmf expects, while v and sig
        // are indexed from 0 through a.
        const int ch = d.choice[c][s][t];
        if (ch != 0) {
          const int a = ch - 1;
          assign(eb, velk::math::multiply(phi[c][s], sig),
                 "assigning variable eb");
          acc.add(velk::math::categorical_logit_lpmf<propto>(
              ch, velk::math::multiply(beta[c][s], velk::math::add(v, eb))));
          // Both pe and kgain must be taken before v(a) and sig(a) are overwritten. On a first
          // trial with reward 60, pe = 10 and kgain = 16 / (16 + 16) = 0.5, so v(a) becomes 55 and
          // sig(a) becomes sqrt(0.5 * 16), about 2.83.
          const var pe = d.reward[c][s][t] - v(a);
          const var kgain = velk::math::pow(sig(a), 2) /
                            (velk::math::pow(sig(a), 2) + sig_obs_sq);
          v(a) = v(a) + kgain * pe;
          sig(a) = velk::math::sqrt((1 - kgain) * velk::math::pow(sig(a), 2));
        }
        vector_v old_v = v;
        assign(v,
               velk::math::add(velk::math::multiply(decay, std::move(old_v)),
                               decay_shift),
               "assigning variable v");
        // Options that were not chosen drift too, and their uncertainty grows: from 4 to
        // sqrt(0.9675 * 16 + 7.84), about 4.83.
        for (int j = 0; j < 4; ++j)
          sig(j) = velk::math::sqrt(decay_sq * velk::math::pow(sig(j), 2) +
                                    sig_diff_sq);
      }
    }
  // The reads collected their Jacobian terms in lp, apart from the density terms, so they enter
  // the sum here as one last term.
  acc.add(lp);
  return acc.total();
}

struct result {
  double value;
  std::vector<double> gradient;
};

// Evaluates f on fresh copies of theta and returns plain doubles. The value and the adjoints have
// to be read before recover_memory gives up the tape they live on, and clearing it keeps one sweep
// from affecting the next.
template <typename F>
result sweep(const std::vector<double>& theta, F f) {
  std::vector<var> x(theta.begin(), theta.end());
  const var lp = f(x);
  velk::math::reverse_sweep(lp);
  result r{lp.val(), {}};
  for (const var& xi : x) r.gradient.push_back(xi.adj());
  velk::math::recover_memory();
  return r;
}

template <bool propto, bool jacobian>
void expect_identical(const char* flavour, const korvex_model& m,
                      const data_set& d, const std::vector<double>& theta) {
  SCOPED_TRACE(flavour);
  const result fused = sweep(theta, [&](std::vector<var>& x) {
    std::vector<int> params_i;
    return m.log_prob_impl<propto, jacobian>(x, params_i, nullptr);
  });
  const result recipe = sweep(theta, [&](std::vector<var>& x) {
    return node_by_node<propto, jacobian>(d, x);
  });
  EXPECT_EQ(recipe.value, fused.value);
  // The loop below indexes both gradients, so a size mismatch must end this function at once.
  ASSERT_EQ(recipe.gradient.size(), fused.gradient.size());
  for (std::size_t i = 0; i < theta.size(); ++i) {
    // The tolerance is relative to the larger of the two partials: at 1000 they may differ by
    // 1e-9. If both are zero the tolerance is zero as well, which equal zeros still meet.
    const double scale =
        std::max(std::abs(recipe.gradient[i]), std::abs(fused.gradient[i]));
    EXPECT_NEAR(recipe.gradient[i], fused.gradient[i], 1e-12 * scale)
        << "coordinate " << i;
  }
}

TEST(KorvexNodeByNode, FusedChoicesGiveTheSameValueAndGradient) {
  const data_set d = korvex_test::random_data(2, 3, 40, 71);
  const korvex_model m = korvex_test::make_model(d, format::json);
  std::mt19937 rng(73);
  std::uniform_real_distribution<double> u(-2, 2);
  // One engine serves all four points, so they differ from each other but repeat from run to run.
  for (int point = 0; point < 4; ++point) {
    SCOPED_TRACE(point);
    std::vector<double> theta(m.num_params_r());
    for (double& x : theta) x = u(rng);
    expect_identical<false, false>("log_prob", m, d, theta);
    expect_identical<false, true>("log_prob_jacobian", m, d, theta);
    expect_identical<true, false>("log_prob_propto", m, d, theta);
    expect_identical<true, true>("log_prob_propto_jacobian", m, d, theta);
  }
}

}  // namespace
