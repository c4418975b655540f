#ifndef VELK_MCMC_EXPL_LEAPFROG_HPP
#define VELK_MCMC_EXPL_LEAPFROG_HPP

#include <velk/mcmc/base_leapfrog.hpp>

namespace velk {
namespace mcmc {

// The explicit leapfrog of a separable Hamiltonian: the momentum updates
// use the gradient stored in the point, the position update the velocity,
// and the model is evaluated once, at the new position. Works in place on
// the point's vectors.
template <class Hamiltonian>
class expl_leapfrog : public base_leapfrog<Hamiltonian> {
 public:
  using point_type = typename Hamiltonian::PointType;

  void begin_update_p(point_type& z, Hamiltonian& hamiltonian, double epsilon,
                      callbacks::logger& /*logger*/) override {
    z.p -= epsilon * hamiltonian.dphi_dq_expr(z);
  }

  // Leaves V and g consistent with the new q for the next step.
  void update_q(point_type& z, Hamiltonian& hamiltonian, double epsilon,
                callbacks::logger& logger) override {
    z.q.noalias() += epsilon * hamiltonian.dtau_dp_expr(z);
    hamiltonian.update_potential_gradient(z, logger);
  }

  void end_update_p(point_type& z, Hamiltonian& hamiltonian, double epsilon,
                    callbacks::logger& /*logger*/) override {
    z.p -= epsilon * hamiltonian.dphi_dq_expr(z);
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
