#ifndef VELK_VARIATIONAL_ADVI_HPP
#define VELK_VARIATIONAL_ADVI_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>

#include <Eigen/Core>

namespace velk {
namespace variational {

// Automatic differentiation variational inference: fits a Gaussian family Q
// (normal_meanfield or normal_fullrank) to a model's posterior on the
// unconstrained space by stochastic gradient ascent on the ELBO, the
// expected log density under Q plus Q's entropy.
//
// Borrows the model, the parameter vector and the engine, which the caller
// keeps for the object's life; init_params holds the initial point while
// the adaptation and the ascent run and is only read here. Every estimate
// advances the engine, so one object serves one thread. Instantiated with
// model::model_base and boost::random::mixmax for both families.
template <class Model, class Q, class BaseRNG>
class advi {
 public:
  // std::domain_error when a count is below 1, tested in argument order.
  advi(Model& m, Eigen::VectorXd& cont_params, BaseRNG& base_rng,
       int n_monte_carlo_grad, int n_monte_carlo_elbo, int eval_elbo_every,
       int n_posterior_samples);
  advi(const advi&) = delete;
  advi& operator=(const advi&) = delete;

  // Monte-Carlo ELBO of variational from elbo_samples accepted draws. A draw
  // whose log density throws std::domain_error or is not finite is dropped;
  // elbo_samples drops fail the estimate with std::domain_error. Other
  // exceptions pass through.
  double calc_ELBO(const Q& variational, callbacks::logger& logger) const;

  // The ELBO gradient estimate of the family, from grad_samples draws, into
  // elbo_grad (same family type, used as a container).
  void calc_ELBO_grad(const Q& variational, Q& elbo_grad,
                      callbacks::logger& logger) const;

  // Chooses the step size among 100, 10, 1, 0.1 and 0.01 by short trial
  // ascents of adapt_iterations each; leaves variational at the initial
  // family built from init_params.
  double adapt_eta(Q& variational, int adapt_iterations,
                   callbacks::logger& logger) const;

  // Runs the ascent from variational until the relative ELBO change passes
  // tol_rel_obj (mean or median over a window) or max_iterations is reached;
  // variational holds the result. Logs the progress table; writes one row
  // (iteration, seconds, ELBO) per ELBO evaluation to diagnostic_writer.
  void stochastic_gradient_ascent(Q& variational, double eta,
                                  double tol_rel_obj, int max_iterations,
                                  callbacks::logger& logger,
                                  callbacks::writer& diagnostic_writer) const;

 protected:
  Model& model;
  Eigen::VectorXd& init_params;
  BaseRNG& rng;
  int grad_samples;
  int elbo_samples;
  int eval_elbo;
  int output_samples;
};

}  // namespace variational
}  // namespace velk

#endif
