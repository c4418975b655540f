/*
 * Takes a flat unconstrained vector apart into the six parameters in declaration order. Each read
 * starts where the one before it stopped, so the sequence of reads is the vector's layout, and the
 * inverse transforms must write in the same sequence. With jacobian__ true the bounded reads add
 * their Jacobian terms to lp__. The statement number goes back through the reference, so that a
 * caller's catch block can tell which read failed.
 */
#ifndef KORVEX_MODEL_KORVEX_READ_PARAMETERS_IMPL_HPP
#define KORVEX_MODEL_KORVEX_READ_PARAMETERS_IMPL_HPP

// The parameters' constraining reads, shared by the log density (on double
// and var, with and without the Jacobian) and the constrained output (on
// double, without it).

#include <models/korvex/korvex_model.hpp>
#include <models/korvex/korvex_parameters.hpp>

#include <velk/model/transform/deserializer.hpp>

#include <vector>

namespace korvex_model_namespace {

template <bool jacobian__, typename T__>
korvex_parameters<T__> korvex_model::read_parameters(
    velk::io::deserializer<T__>& in__, T__& lp__,
    int& current_statement__) const {
  korvex_parameters<T__> p;
  current_statement__ = 1;
  p.beta_mu = in__.template read_constrain_lub<std::vector<T__>, jacobian__>(
      bounds::beta_mu_lower, bounds::beta_mu_upper, lp__, nConditions);
  current_statement__ = 2;
  p.phi_mu = in__.template read<std::vector<T__>>(nConditions);
  current_statement__ = 3;
  p.beta_sd = in__.template read_constrain_lb<std::vector<T__>, jacobian__>(
      bounds::beta_sd_lower, lp__, nConditions);
  current_statement__ = 4;
  p.phi_sd = in__.template read_constrain_lb<std::vector<T__>, jacobian__>(
      bounds::phi_sd_lower, lp__, nConditions);
  current_statement__ = 5;
  // Filled condition by condition: with 2 conditions and 3 subjects the fourth value goes to
  // beta[1][0].
  p.beta = in__.template read_constrain_lub<std::vector<std::vector<T__>>,
                                            jacobian__>(
      bounds::beta_lower, bounds::beta_upper, lp__, nConditions, nSubjects);
  current_statement__ = 6;
  p.phi = in__.template read<std::vector<std::vector<T__>>>(nConditions,
                                                            nSubjects);
  return p;
}

}  // namespace korvex_model_namespace

#endif
