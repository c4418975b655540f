#ifndef KORVEX_MODEL_KORVEX_WRITE_ARRAY_IMPL_HPP
#define KORVEX_MODEL_KORVEX_WRITE_ARRAY_IMPL_HPP

// The constrained output row and the generated quantities; instantiated in
// korvex_write_array.cpp.

#include <models/korvex/korvex_locations.hpp>
#include <models/korvex/korvex_model.hpp>
#include <models/korvex/learner_steps.hpp>

#include <velk/lang/rethrow_located.hpp>
#include <velk/math/err/check_matching_dims.hpp>
#include <velk/math/prim.hpp>
#include <velk/math/prob/categorical_logit_lpmf.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/index_uni.hpp>
#include <velk/model/indexing/rvalue.hpp>
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/serializer.hpp>

#include <Eigen/Core>

#include <exception>
#include <limits>
#include <ostream>
#include <vector>

namespace korvex_model_namespace {

template <typename RNG, typename VecR, typename VecI, typename VecVar>
void korvex_model::write_array_impl(RNG& /* base_rng__ */, VecR& params_r__,
                                    VecI& params_i__, VecVar& vars__,
                                    bool /* emit_transformed_parameters__ */,
                                    bool emit_generated_quantities__,
                                    std::ostream* /* pstream__ */) const {
  using velk::model::assign;
  using velk::model::index_uni;
  using velk::model::rvalue;
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

  velk::io::deserializer<double> in__(params_r__, params_i__);
  velk::io::serializer<double> out__(vars__);
  double lp__ = 0.0;  // not read: the reads below add no Jacobian
  int current_statement__ = 0;

  const double sig_obs_sq = velk::math::pow(sig_obs, 2);
  const double decay_sq = velk::math::pow(decay, 2);
  const double sig_diff_sq = velk::math::pow(sig_diff, 2);
  const double decay_shift = (1 - decay) * decay_center;

  try {
    current_statement__ = 1;
    std::vector<double> beta_mu =
        in__.template read_constrain_lub<std::vector<double>, false>(
            0, 10, lp__, nConditions);
    current_statement__ = 2;
    std::vector<double> phi_mu =
        in__.template read<std::vector<double>>(nConditions);
    current_statement__ = 3;
    std::vector<double> beta_sd =
        in__.template read_constrain_lb<std::vector<double>, false>(
            0, lp__, nConditions);
    current_statement__ = 4;
    std::vector<double> phi_sd =
        in__.template read_constrain_lb<std::vector<double>, false>(
            0, lp__, nConditions);
    current_statement__ = 5;
    std::vector<std::vector<double>> beta =
        in__.template read_constrain_lub<std::vector<std::vector<double>>,
                                         false>(0, 10, lp__, nConditions,
                                                nSubjects);
    current_statement__ = 6;
    std::vector<std::vector<double>> phi =
        in__.template read<std::vector<std::vector<double>>>(nConditions,
                                                             nSubjects);

    for (double x : beta_mu) out__.write(x);
    for (double x : phi_mu) out__.write(x);
    for (double x : beta_sd) out__.write(x);
    for (double x : phi_sd) out__.write(x);
    // The row runs with the condition fastest.
    current_statement__ = 5;
    for (int s = 0; s < nSubjects; ++s)
      for (int c = 0; c < nConditions; ++c) out__.write(beta[c][s]);
    current_statement__ = 6;
    for (int s = 0; s < nSubjects; ++s)
      for (int c = 0; c < nConditions; ++c) out__.write(phi[c][s]);

    if (!emit_generated_quantities__) return;

    // The log likelihood of every observed choice of the first condition,
    // computed completely before any of it is written, so the row holds all
    // of it or none.
    std::vector<std::vector<double>> log_lik(nSubjects,
                                             std::vector<double>(nTrials, NaN));
    std::vector<double> log_lik_subject(nSubjects, NaN);
    Eigen::VectorXd v(4);
    Eigen::VectorXd sig(4);
    Eigen::VectorXd eb(4);
    for (int s = 1; s <= nSubjects; ++s) {
      current_statement__ = 9;
      assign(log_lik_subject, 0.0, "assigning variable log_lik_subject",
             index_uni(s));
      v.setConstant(NaN);
      sig.setConstant(NaN);
      eb.setConstant(NaN);
      current_statement__ = 15;
      assign(v, velk::math::rep_vector(v_init, 4), "assigning variable v");
      current_statement__ = 16;
      assign(sig, velk::math::rep_vector(sig_init, 4),
             "assigning variable sig");
      for (int t = 1; t <= nTrials; ++t) {
        current_statement__ = 25;
        const int ch =
            rvalue(choice, "choice", index_uni(1), index_uni(s), index_uni(t));
        if (ch != 0) {
          const double beta_1s =
              rvalue(beta, "beta", index_uni(1), index_uni(s));
          current_statement__ = 17;
          assign(eb, rvalue(phi, "phi", index_uni(1), index_uni(s)) * sig,
                 "assigning variable eb");
          current_statement__ = 18;
          velk::math::check_matching_dims("add", "m1", v, "m2", eb);
          assign(
              log_lik,
              velk::math::categorical_logit_lpmf<false>(ch, beta_1s * (v + eb)),
              "assigning variable log_lik", index_uni(s), index_uni(t));
          current_statement__ = 19;
          assign(log_lik_subject,
                 rvalue(log_lik_subject, "log_lik_subject", index_uni(s)) +
                     rvalue(log_lik, "log_lik", index_uni(s), index_uni(t)),
                 "assigning variable log_lik_subject", index_uni(s));
          current_statement__ = 20;
          const double r = rvalue(reward, "reward", index_uni(1), index_uni(s),
                                  index_uni(t));
          const double v_ch = rvalue(v, "v", index_uni(ch));
          current_statement__ = 21;
          const double sig_ch = rvalue(sig, "sig", index_uni(ch));
          double v_new = NaN;
          double sig_new = NaN;
          internal::kalman_update(v_ch, sig_ch, r, sig_obs_sq, v_new, sig_new);
          current_statement__ = 22;
          assign(v, v_new, "assigning variable v", index_uni(ch));
          current_statement__ = 23;
          assign(sig, sig_new, "assigning variable sig", index_uni(ch));
        }
        current_statement__ = 26;
        assign(v, velk::math::add(decay * v, decay_shift),
               "assigning variable v");
        current_statement__ = 27;
        for (int j = 1; j <= 4; ++j)
          assign(sig,
                 internal::diffuse_sd(rvalue(sig, "sig", index_uni(j)),
                                      decay_sq, sig_diff_sq),
                 "assigning variable sig", index_uni(j));
      }
    }

    current_statement__ = 7;
    for (int t = 0; t < nTrials; ++t)
      for (int s = 0; s < nSubjects; ++s) out__.write(log_lik[s][t]);
    for (int s = 0; s < nSubjects; ++s) out__.write(log_lik_subject[s]);
  } catch (const std::exception& e) {
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
}

}  // namespace korvex_model_namespace

#endif
