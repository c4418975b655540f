/*
 * Turns one unconstrained point into one output row: the constrained parameters, then, on request,
 * the log likelihood by trial and by subject. read_parameters does the constraining, and the
 * parameters leave in the flat order that unconstrain_array reads back. The likelihood combines
 * beta and phi with the learner states already stored in learner_, so no recursion runs here, and
 * the random generator is not used.
 */
#ifndef KORVEX_MODEL_KORVEX_WRITE_ARRAY_IMPL_HPP
#define KORVEX_MODEL_KORVEX_WRITE_ARRAY_IMPL_HPP

// The constrained output row and the generated quantities; instantiated in
// korvex_write_array.cpp.

#include <models/korvex/choice_likelihood.hpp>
#include <models/korvex/korvex_locations.hpp>
#include <models/korvex/korvex_model.hpp>
#include <models/korvex/korvex_parameters.hpp>
#include <models/korvex/korvex_read_parameters_impl.hpp>

#include <velk/lang/rethrow_located.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/index_uni.hpp>
#include <velk/model/indexing/rvalue.hpp>
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/serializer.hpp>

#include <cstdint>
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

  try {
    const korvex_parameters<double> p =
        read_parameters<false>(in__, lp__, current_statement__);

    for (double x : p.beta_mu) out__.write(x);
    for (double x : p.phi_mu) out__.write(x);
    for (double x : p.beta_sd) out__.write(x);
    for (double x : p.phi_sd) out__.write(x);
    // The row runs with the condition fastest.
    current_statement__ = 5;
    // p.beta is nested by condition, so the subject loop has to be the outer one: beta[0][0],
    // beta[1][0], beta[0][1] and so on.
    for (int s = 0; s < nSubjects; ++s)
      for (int c = 0; c < nConditions; ++c) out__.write(p.beta[c][s]);
    current_statement__ = 6;
    for (int s = 0; s < nSubjects; ++s)
      for (int c = 0; c < nConditions; ++c) out__.write(p.phi[c][s]);

    // The row then ends after 4 * nConditions + 2 * nConditions * nSubjects values, for example 20
    // with 2 conditions and 3 subjects.
    if (!emit_generated_quantities__) return;

    // The log likelihood of every observed choice of the first condition,
    // computed completely before any of it is written, so the row holds all
    // of it or none.
    std::vector<std::vector<double>> log_lik(nSubjects,
                                             std::vector<double>(nTrials, NaN));
    std::vector<double> log_lik_subject(nSubjects, NaN);
    double x[4];
    double lo[4];
    for (int s = 1; s <= nSubjects; ++s) {
      current_statement__ = 9;
      // The sum has to start from 0, since adding to the initial NaN would stay NaN. A subject
      // without a single choice therefore gets the sum 0.
      assign(log_lik_subject, 0.0, "assigning variable log_lik_subject",
             index_uni(s));
      const double beta_1s = rvalue(p.beta, "beta", index_uni(1), index_uni(s));
      const double phi_1s = rvalue(p.phi, "phi", index_uni(1), index_uni(s));
      // The learner's states of the first condition, one per chosen trial.
      const learner_state* state = learner_.states(0, s - 1);
      // Runs in step with state: entry i of both belongs to the same chosen trial, so the two
      // pointers must move together.
      const std::uint8_t* arm = learner_.arms(0, s - 1);
      const std::vector<int>& choice_1s = choice[0][s - 1];
      for (int t = 1; t <= nTrials; ++t) {
        current_statement__ = 25;
        // A missed trial has no entry in the learner's arrays, so state and arm must not advance.
        // For the choices 2, 0, 3 the first trial uses entry 0 and the third uses entry 1. The
        // missed trial's log_lik stays NaN and is left out of the subject's sum.
        if (choice_1s[t - 1] == 0) continue;
        current_statement__ = 18;
        internal::log_odds(*state, beta_1s, phi_1s, x, lo);
        // Checked before the probability is computed, so the error is reported for the log odds
        // themselves.
        if (!internal::all_finite(lo)) internal::throw_log_odds_not_finite(lo);
        log_lik[s - 1][t - 1] = internal::choice_log_prob(lo, *arm);
        current_statement__ = 19;
        log_lik_subject[s - 1] += log_lik[s - 1][t - 1];
        ++state;
        ++arm;
      }
    }

    current_statement__ = 7;
    // The subject runs fastest: with 3 subjects, log_lik[s][t] is value s + 3 * t of this block.
    for (int t = 0; t < nTrials; ++t)
      for (int s = 0; s < nSubjects; ++s) out__.write(log_lik[s][t]);
    for (int s = 0; s < nSubjects; ++s) out__.write(log_lik_subject[s]);
  } catch (const std::exception& e) {
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
}

}  // namespace korvex_model_namespace

#endif
