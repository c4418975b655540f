#ifndef VELK_MCMC_BASE_INTEGRATOR_HPP
#define VELK_MCMC_BASE_INTEGRATOR_HPP

#include <velk/callbacks/logger.hpp>

namespace velk {
namespace mcmc {

// Moves a phase-space point along the flow of a Hamiltonian: one step of
// length epsilon (negative to integrate backwards) and the three updates it
// is made of. Integrators are members of their sampler and are never
// deleted through this base; they keep no state.
template <class Hamiltonian>
class base_integrator {
 public:
  using point_type = typename Hamiltonian::PointType;

  virtual void evolve(point_type& z, Hamiltonian& hamiltonian, double epsilon,
                      callbacks::logger& logger) = 0;
  virtual void begin_update_p(point_type& z, Hamiltonian& hamiltonian,
                              double epsilon, callbacks::logger& logger) = 0;
  virtual void update_q(point_type& z, Hamiltonian& hamiltonian, double epsilon,
                        callbacks::logger& logger) = 0;
  virtual void end_update_p(point_type& z, Hamiltonian& hamiltonian,
                            double epsilon, callbacks::logger& logger) = 0;
};

}  // namespace mcmc
}  // namespace velk

#endif
