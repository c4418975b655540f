/*
 * Defines the constructor of advi and its two Monte-Carlo estimators as templates, for inclusion
 * where the class is instantiated. calc_ELBO runs its own draw loop over the model, while
 * calc_ELBO_grad checks dimensions and leaves the drawing to the family. Both advance the shared
 * engine, so the order of calls affects the numbers each one sees.
 */
#ifndef VELK_VARIATIONAL_ADVI_IMPL_HPP
#define VELK_VARIATIONAL_ADVI_IMPL_HPP

#include <velk/math/err/check_finite.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/variational/advi.hpp>

#include <boost/random/normal_distribution.hpp>

#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velk {
namespace variational {

template <class Model, class Q, class BaseRNG>
advi<Model, Q, BaseRNG>::advi(Model& m, Eigen::VectorXd& cont_params,
                              BaseRNG& base_rng, int n_monte_carlo_grad,
                              int n_monte_carlo_elbo, int eval_elbo_every,
                              int n_posterior_samples)
    : model(m),
      init_params(cont_params),
      rng(base_rng),
      grad_samples(n_monte_carlo_grad),
      elbo_samples(n_monte_carlo_elbo),
      eval_elbo(eval_elbo_every),
      output_samples(n_posterior_samples) {
  static const char* function = "velk::variational::advi";
  // A positive elbo_samples also keeps the division at the end of calc_ELBO from being 0 / 0.
  math::check_positive(function,
                       "Number of Monte Carlo samples for gradients",
                       grad_samples);
  math::check_positive(function, "Number of Monte Carlo samples for ELBO",
                       elbo_samples);
  math::check_positive(function, "Evaluate ELBO at every eval_elbo iteration",
                       eval_elbo);
  math::check_positive(function, "Number of posterior samples for output",
                       output_samples);
}

// Each attempt ends as accepted or dropped. With elbo_samples = 100, 99 drops are tolerated and
// the 100th throws, so the loop ends after at most 199 attempts.
template <class Model, class Q, class BaseRNG>
double advi<Model, Q, BaseRNG>::calc_ELBO(const Q& variational,
                                          callbacks::logger& logger) const {
  static const char* function = "velk::variational::advi::calc_ELBO";
  const int d = variational.dimension();
  Eigen::VectorXd eta(d);
  boost::random::normal_distribution<double> std_normal(0.0, 1.0);
  double sum_log_p = 0.0;
  int accepted = 0;
  int dropped = 0;
  // Emptied before each evaluation, so that only the text of an evaluation
  // that returns is logged.
  std::stringstream msg;
  // Also restores the format flags, which a model's printing may change.
  const std::stringstream pristine;
  while (accepted < elbo_samples) {
    // A dropped attempt has used up its variates too, so the engine's position afterwards depends
    // on the number of drops.
    for (int i = 0; i < d; ++i) eta.coeffRef(i) = std_normal(rng);
    // Outside the try block: an exception from transform ends the estimate and does not count as a
    // drop.
    Eigen::VectorXd zeta = variational.transform(eta);
    try {
      msg.str(std::string());
      msg.clear();
      msg.copyfmt(pristine);
      const double log_p = model.log_prob_jacobian(zeta, &msg);
      // The stream was emptied above, so a positive position means the model printed something.
      // This comes before the finiteness check, so the text of a draw with an infinite density is
      // still logged.
      if (msg.tellp() > std::streampos(0)) logger.info(msg);
      // Raises std::domain_error, which sends a non-finite value to the same handler as a
      // rejection by the model, before the sum or the count has changed.
      math::check_finite(function, "log_prob", log_p);
      sum_log_p += log_p;
      ++accepted;
    } catch (const std::domain_error&) {
      if (++dropped >= elbo_samples)
        math::throw_domain_error(
            function, "The number of dropped evaluations", elbo_samples,
            "has reached its maximum amount (",
            "). Your model may be either severely ill-conditioned or "
            "misspecified.");
    }
  }
  // Only the expected log density is estimated by sampling; the entropy comes from the family
  // directly. A sum of -30 over 10 draws with entropy 2.5 gives -0.5.
  return sum_log_p / elbo_samples + variational.entropy();
}

template <class Model, class Q, class BaseRNG>
void advi<Model, Q, BaseRNG>::calc_ELBO_grad(const Q& variational,
                                             Q& elbo_grad,
                                             callbacks::logger& logger) const {
  static const char* function = "velk::variational::advi::calc_ELBO_grad";
  // Both checks run before any variate is drawn, so a mismatch leaves the engine where it was.
  math::check_size_match(function, "Dimension of elbo_grad",
                         elbo_grad.dimension(), "Dimension of variational q",
                         variational.dimension());
  math::check_size_match(function, "Dimension of variational q",
                         variational.dimension(),
                         "Dimension of variables in model", init_params.size());
  variational.calc_grad(elbo_grad, model, init_params, grad_samples, rng,
                        logger);
}

}  // namespace variational
}  // namespace velk

#endif
