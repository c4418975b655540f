#ifndef KORVEX_MODEL_KORVEX_LOG_PROB_IMPL_HPP
#define KORVEX_MODEL_KORVEX_LOG_PROB_IMPL_HPP

// The log density, written once over the scalar (double or var), the
// containers and the two switches; korvex_log_prob_*.cpp instantiate it.

#include <models/korvex/korvex_locations.hpp>
#include <models/korvex/korvex_model.hpp>
#include <models/korvex/learner_steps.hpp>

#include <velk/lang/rethrow_located.hpp>
#include <velk/math.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/index_uni.hpp>
#include <velk/model/indexing/rvalue.hpp>
#include <velk/model/transform/deserializer.hpp>

#include <Eigen/Core>

#include <exception>
#include <limits>
#include <ostream>
#include <type_traits>
#include <vector>

namespace korvex_model_namespace {

template <bool propto__, bool jacobian__, typename VecR, typename VecI>
typename VecR::value_type korvex_model::log_prob_impl(
    VecR& params_r__, VecI& params_i__, std::ostream* /* pstream__ */) const {
  using T__ = typename VecR::value_type;
  using velk::model::assign;
  using velk::model::index_uni;
  using velk::model::rvalue;
  constexpr bool is_var__ = std::is_same<T__, velk::math::var>::value;

  velk::io::deserializer<T__> in__(params_r__, params_i__);
  T__ lp__(0.0);
  velk::math::accumulator<T__> lp_accum__;
  int current_statement__ = 0;
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

  // Functions of the data only stay double.
  const double sig_obs_sq = velk::math::pow(sig_obs, 2);
  const double decay_sq = velk::math::pow(decay, 2);
  const double sig_diff_sq = velk::math::pow(sig_diff, 2);
  const double decay_shift = (1 - decay) * decay_center;

  try {
    current_statement__ = 1;
    std::vector<T__> beta_mu =
        in__.template read_constrain_lub<std::vector<T__>, jacobian__>(
            0, 10, lp__, nConditions);
    current_statement__ = 2;
    std::vector<T__> phi_mu = in__.template read<std::vector<T__>>(nConditions);
    current_statement__ = 3;
    std::vector<T__> beta_sd =
        in__.template read_constrain_lb<std::vector<T__>, jacobian__>(
            0, lp__, nConditions);
    current_statement__ = 4;
    std::vector<T__> phi_sd =
        in__.template read_constrain_lb<std::vector<T__>, jacobian__>(
            0, lp__, nConditions);
    current_statement__ = 5;
    std::vector<std::vector<T__>> beta =
        in__.template read_constrain_lub<std::vector<std::vector<T__>>,
                                         jacobian__>(0, 10, lp__, nConditions,
                                                     nSubjects);
    current_statement__ = 6;
    std::vector<std::vector<T__>> phi =
        in__.template read<std::vector<std::vector<T__>>>(nConditions,
                                                          nSubjects);

    // The learner's state: a function of the data alone, hence double in
    // every form (see learner_steps.hpp). Made once and reset for every
    // subject and condition pair.
    Eigen::VectorXd v(4);
    Eigen::VectorXd sig(4);
    Eigen::VectorXd eb(4);
    for (int s = 1; s <= nSubjects; ++s) {
      current_statement__ = 60;
      for (int c = 1; c <= nConditions; ++c) {
        v.setConstant(NaN);
        sig.setConstant(NaN);
        eb.setConstant(NaN);
        current_statement__ = 39;
        assign(v, velk::math::rep_vector(v_init, 4), "assigning variable v");
        current_statement__ = 40;
        assign(sig, velk::math::rep_vector(sig_init, 4),
               "assigning variable sig");

        const T__& beta_sd_c = rvalue(beta_sd, "beta_sd", index_uni(c));
        const T__& phi_sd_c = rvalue(phi_sd, "phi_sd", index_uni(c));
        const T__ beta_cs = rvalue(beta, "beta", index_uni(c), index_uni(s));
        const T__ phi_cs = rvalue(phi, "phi", index_uni(c), index_uni(s));

        // The half-Cauchy priors of the group scales sit inside the subject
        // loop, so each condition's pair enters once per subject.
        current_statement__ = 41;
        lp_accum__.add(velk::math::cauchy_lpdf<propto__>(beta_sd_c, 0, 1));
        current_statement__ = 42;
        lp_accum__.add(velk::math::cauchy_lpdf<propto__>(phi_sd_c, 0, 1));
        current_statement__ = 43;
        lp_accum__.add(velk::math::normal_lpdf<propto__>(
            beta_cs, rvalue(beta_mu, "beta_mu", index_uni(c)), beta_sd_c));
        current_statement__ = 44;
        lp_accum__.add(velk::math::normal_lpdf<propto__>(
            phi_cs, rvalue(phi_mu, "phi_mu", index_uni(c)), phi_sd_c));

        current_statement__ = 58;
        for (int t = 1; t <= nTrials; ++t) {
          current_statement__ = 52;
          const int ch = rvalue(choice, "choice", index_uni(c), index_uni(s),
                                index_uni(t));
          // Choice 0: a missed trial adds nothing and only the decay acts.
          if (ch != 0) {
            if constexpr (is_var__) {
              // The bonus eb = phi sig enters only the log odds, recorded
              // as one operation; eb itself is not kept.
              current_statement__ = 46;
              lp_accum__.add(velk::math::categorical_logit_lpmf<propto__>(
                  ch, internal::choice_log_odds(beta_cs, phi_cs, v, sig)));
            } else {
              current_statement__ = 45;
              assign(eb, phi_cs * sig, "assigning variable eb");
              current_statement__ = 46;
              velk::math::check_matching_dims("add", "m1", v, "m2", eb);
              lp_accum__.add(velk::math::categorical_logit_lpmf<propto__>(
                  ch, beta_cs * (v + eb)));
            }
            // Kalman update of the chosen arm.
            current_statement__ = 47;
            const double r = rvalue(reward, "reward", index_uni(c),
                                    index_uni(s), index_uni(t));
            const double v_ch = rvalue(v, "v", index_uni(ch));
            current_statement__ = 48;
            const double sig_ch = rvalue(sig, "sig", index_uni(ch));
            double v_new = NaN;
            double sig_new = NaN;
            internal::kalman_update(v_ch, sig_ch, r, sig_obs_sq, v_new,
                                    sig_new);
            current_statement__ = 49;
            assign(v, v_new, "assigning variable v", index_uni(ch));
            current_statement__ = 50;
            assign(sig, sig_new, "assigning variable sig", index_uni(ch));
          }
          // Every arm drifts towards decay_center; its uncertainty grows by
          // the diffusion noise.
          current_statement__ = 53;
          assign(v, velk::math::add(decay * v, decay_shift),
                 "assigning variable v");
          current_statement__ = 54;
          for (int j = 1; j <= 4; ++j)
            assign(sig,
                   internal::diffuse_sd(rvalue(sig, "sig", index_uni(j)),
                                        decay_sq, sig_diff_sq),
                   "assigning variable sig", index_uni(j));
        }
      }
    }
  } catch (const std::exception& e) {
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
  lp_accum__.add(lp__);
  return lp_accum__.total();
}

}  // namespace korvex_model_namespace

#endif
