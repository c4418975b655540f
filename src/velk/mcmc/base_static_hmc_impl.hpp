#ifndef VELK_MCMC_BASE_STATIC_HMC_IMPL_HPP
#define VELK_MCMC_BASE_STATIC_HMC_IMPL_HPP

#include <velk/mcmc/base_hmc_impl.hpp>
#include <velk/mcmc/base_static_hmc.hpp>

#include <cmath>
#include <limits>

namespace velk {
namespace mcmc {

template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
void base_static_hmc<Model, Hamiltonian, Integrator,
                     BaseRNG>::update_num_steps() {
  const double steps = int_time / this->nominal_stepsize;
  if (!(steps >= 1))
    num_steps = 1;
  else if (steps >= static_cast<double>(std::numeric_limits<int>::max()))
    num_steps = std::numeric_limits<int>::max();
  else
    num_steps = static_cast<int>(steps);
}

template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
sample base_static_hmc<Model, Hamiltonian, Integrator, BaseRNG>::transition(
    sample& init_sample, callbacks::logger& logger) {
  this->sample_stepsize();
  this->point.q = init_sample.params();
  this->metric.sample_p(this->point, this->rng);
  this->metric.update_potential_gradient(this->point, logger);

  start = this->point;
  const double H0 = this->metric.H(this->point);

  for (int i = 0; i < num_steps; ++i)
    this->integrator.evolve(this->point, this->metric, this->stepsize, logger);

  double h = this->metric.H(this->point);
  if (std::isnan(h)) h = std::numeric_limits<double>::infinity();

  // Metropolis on exp(H0 - h); no draw when the end point is at least as
  // likely as the start, so that a NaN ratio keeps the end point and is
  // reported as it is.
  const double acceptance = std::exp(H0 - h);
  if (acceptance < 1 && this->uniform01() > acceptance)
    static_cast<ps_point&>(this->point) = start;

  const double accept_stat = acceptance > 1 ? 1 : acceptance;
  energy = this->metric.H(this->point);
  return sample(this->point.q, -this->point.V, accept_stat);
}

}  // namespace mcmc
}  // namespace velk

#endif
