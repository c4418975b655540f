#ifndef KORVEX_MODEL_KORVEX_LOG_PROB_IMPL_HPP
#define KORVEX_MODEL_KORVEX_LOG_PROB_IMPL_HPP

// The log density, written once over the scalar (double or var), the
// containers and the two switches; korvex_log_prob_*.cpp instantiate it.
//
// The choices enter through the learner's states computed when the model
// was built. On double each chosen trial adds its term to a running sum;
// on var the terms of one (condition, subject) pair are summed in the
// forward pass together with their partial derivatives, and the pair is
// recorded as one node, so the tape holds a few nodes per pair whatever
// the number of trials and the reverse sweep computes no exponential.

#include <models/korvex/choice_likelihood.hpp>
#include <models/korvex/korvex_locations.hpp>
#include <models/korvex/korvex_model.hpp>
#include <models/korvex/korvex_parameters.hpp>
#include <models/korvex/korvex_read_parameters_impl.hpp>
#include <models/korvex/running_sum.hpp>

#include <velk/lang/rethrow_located.hpp>
#include <velk/math.hpp>
#include <velk/model/indexing/index_uni.hpp>
#include <velk/model/indexing/rvalue.hpp>
#include <velk/model/transform/deserializer.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <ostream>
#include <type_traits>
#include <vector>

namespace korvex_model_namespace {

template <bool propto__, bool jacobian__, typename VecR, typename VecI>
typename VecR::value_type korvex_model::log_prob_impl(
    VecR& params_r__, VecI& params_i__, std::ostream* /* pstream__ */) const {
  using T__ = typename VecR::value_type;
  using velk::model::index_uni;
  using velk::model::rvalue;
  constexpr bool is_var__ = std::is_same<T__, velk::math::var>::value;

  velk::io::deserializer<T__> in__(params_r__, params_i__);
  T__ lp__(0.0);
  internal::running_sum<T__> lp_sum__;
  int current_statement__ = 0;

  try {
    const korvex_parameters<T__> p =
        read_parameters<jacobian__>(in__, lp__, current_statement__);

    for (int s = 1; s <= nSubjects; ++s) {
      current_statement__ = 60;
      for (int c = 1; c <= nConditions; ++c) {
        const T__& beta_sd_c = rvalue(p.beta_sd, "beta_sd", index_uni(c));
        const T__& phi_sd_c = rvalue(p.phi_sd, "phi_sd", index_uni(c));
        const T__ beta_cs = rvalue(p.beta, "beta", index_uni(c), index_uni(s));
        const T__ phi_cs = rvalue(p.phi, "phi", index_uni(c), index_uni(s));

        // The half-Cauchy priors of the group scales sit inside the subject
        // loop, so each condition's pair enters once per subject.
        current_statement__ = 41;
        lp_sum__.add(velk::math::cauchy_lpdf<propto__>(beta_sd_c, 0, 1));
        current_statement__ = 42;
        lp_sum__.add(velk::math::cauchy_lpdf<propto__>(phi_sd_c, 0, 1));
        current_statement__ = 43;
        lp_sum__.add(velk::math::normal_lpdf<propto__>(
            beta_cs, rvalue(p.beta_mu, "beta_mu", index_uni(c)), beta_sd_c));
        current_statement__ = 44;
        lp_sum__.add(velk::math::normal_lpdf<propto__>(
            phi_cs, rvalue(p.phi_mu, "phi_mu", index_uni(c)), phi_sd_c));

        // One term per chosen trial, in trial order, from the learner's
        // states kept with the data; a missed trial adds nothing. Only the
        // log-odds check can fail here.
        const std::size_t n = learner_.count(c - 1, s - 1);
        const learner_state* state = learner_.states(c - 1, s - 1);
        const std::uint8_t* arm = learner_.arms(c - 1, s - 1);
        current_statement__ = 46;
        if constexpr (is_var__) {
          const double b = beta_cs.val();
          double total = lp_sum__.value();
          double d_beta = 0.0;
          double d_phi_per_beta = 0.0;
          internal::add_choice_terms_and_partials(state, arm, n, b,
                                                  phi_cs.val(), total, d_beta,
                                                  d_phi_per_beta);
          if (n != 0)
            lp_sum__.add_choices(total, beta_cs, phi_cs, d_beta,
                                 b * d_phi_per_beta);
        } else if constexpr (propto__) {
          // Every term is 0, and so is the sum so far.
          internal::check_choice_log_odds(state, n, beta_cs, phi_cs);
        } else {
          double total = lp_sum__.value();
          internal::add_choice_terms(state, arm, n, beta_cs, phi_cs, total);
          lp_sum__.add_choices(total);
        }
      }
    }
  } catch (const std::exception& e) {
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
  lp_sum__.add(lp__);
  return lp_sum__.total();
}

}  // namespace korvex_model_namespace

#endif
