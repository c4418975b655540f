#ifndef VELK_MCMC_BASE_LEAPFROG_HPP
#define VELK_MCMC_BASE_LEAPFROG_HPP

#include <velk/mcmc/base_integrator.hpp>

namespace velk {
namespace mcmc {

// The leapfrog (Stormer-Verlet) step: half a momentum update, a full
// position update, half a momentum update. Symplectic and time-reversible,
// with one model evaluation per step.
template <class Hamiltonian>
class base_leapfrog : public base_integrator<Hamiltonian> {
 public:
  using point_type = typename Hamiltonian::PointType;

  void evolve(point_type& z, Hamiltonian& hamiltonian, double epsilon,
              callbacks::logger& logger) override {
    const double half_epsilon = 0.5 * epsilon;
    this->begin_update_p(z, hamiltonian, half_epsilon, logger);
    this->update_q(z, hamiltonian, epsilon, logger);
    this->end_update_p(z, hamiltonian, half_epsilon, logger);
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
