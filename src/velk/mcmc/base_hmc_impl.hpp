/*
 * Searches for a starting nominal step size by taking single integrator steps and doubling or
 * halving the size until the energy change crosses a threshold. The phase-space state is restored
 * before each probe in the loop and again after it, so a completed search keeps only the new step
 * size.
 */
#ifndef VELK_MCMC_BASE_HMC_IMPL_HPP
#define VELK_MCMC_BASE_HMC_IMPL_HPP

#include <velk/mcmc/base_hmc.hpp>
#include <velk/mcmc/ps_point.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velk {
namespace mcmc {

template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
void base_hmc<Model, Hamiltonian, Integrator, BaseRNG>::init_stepsize(
    callbacks::logger& logger) {
  const ps_point z_init(point);

  if (point.q.size() == 0) {
    nominal_stepsize = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  if (nominal_stepsize == 0 || nominal_stepsize > 1e7 ||
      std::isnan(nominal_stepsize))
    return;

  // Energy change H0 - h of one step from the saved position with a fresh
  // momentum; a NaN h counts as an infinite loss.
  auto probe = [&]() {
    metric.sample_p(point, rng);
    metric.update_potential_gradient(point, logger);
    const double H0 = metric.H(point);
    integrator.evolve(point, metric, nominal_stepsize, logger);
    double h = metric.H(point);
    if (std::isnan(h)) h = std::numeric_limits<double>::infinity();
    return H0 - h;
  };

  // log(0.8): the acceptance probability the search aims to cross.
  const double threshold = std::log(0.8);
  // This first probe only picks the direction. The loop tries the same size again with a new
  // momentum before changing it.
  const double direction = probe() > threshold ? 1 : -1;

  while (true) {
    static_cast<ps_point&>(point) = z_init;
    const double delta_H = probe();
    // Negated so that a NaN change ends the search either way. Going up, -0.1 at size 1 and -0.9
    // at size 2 stop at 2, as log(0.8) is about -0.22.
    if (direction == 1 && !(delta_H > threshold)) break;
    if (direction == -1 && !(delta_H < threshold)) break;
    nominal_stepsize =
        direction == 1 ? 2 * nominal_stepsize : 0.5 * nominal_stepsize;

    if (nominal_stepsize > 1e7)
      throw std::runtime_error(
          "Posterior is improper. Please check your model.");
    if (nominal_stepsize == 0)
      throw std::runtime_error(
          "No acceptably small step size could be found. Perhaps the "
          "posterior is not continuous?");
  }

  static_cast<ps_point&>(point) = z_init;
}

}  // namespace mcmc
}  // namespace velk

#endif
