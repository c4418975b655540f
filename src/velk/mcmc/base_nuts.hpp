#ifndef VELK_MCMC_BASE_NUTS_HPP
#define VELK_MCMC_BASE_NUTS_HPP

#include <velk/mcmc/base_hmc.hpp>
#include <velk/mcmc/ps_point.hpp>

#include <Eigen/Core>

#include <string>
#include <vector>

namespace velk {
namespace mcmc {

// The No-U-Turn sampler with multinomial sampling of the trajectory.
//
// A transition draws a fresh momentum and doubles a trajectory of leapfrog
// steps, each doubling in a random direction, until it turns back on itself,
// a step diverges (H exceeds H0 by more than max_energy_error, or is NaN) or
// max_depth doublings are done. A point is chosen with weight exp(H0 - H):
// between the old trajectory and a new subtree by biased progressive
// sampling, inside a subtree by uniform progressive sampling. Each merge is
// checked by three no-U-turn tests: over the whole span, and over each half
// extended by the neighbouring point of the other half.
//
// The trajectory itself is never stored: a transition keeps its two ends,
// momenta and velocities at the outer ends and next to the join, momentum
// sums and one proposal per recursion level. These live in workspaces kept
// between transitions, so that after the deepest tree so far no step
// allocates.
template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
class base_nuts : public base_hmc<Model, Hamiltonian, Integrator, BaseRNG> {
 public:
  base_nuts(const Model& model, BaseRNG& rng);

  sample transition(sample& init_sample, callbacks::logger& logger) override;

  void get_sampler_param_names(std::vector<std::string>& names) override {
    names.push_back("stepsize__");
    names.push_back("treedepth__");
    names.push_back("n_leapfrog__");
    names.push_back("divergent__");
    names.push_back("energy__");
  }

  void get_sampler_params(std::vector<double>& values) override {
    values.push_back(this->stepsize);
    values.push_back(depth);
    values.push_back(n_leapfrog);
    values.push_back(divergent);
    values.push_back(energy);
  }

  // True when both ends move away from each other along p_sum: v_plus and
  // v_minus both have a strictly positive product with it. A NaN product
  // stops the trajectory.
  virtual bool compute_criterion(const Eigen::VectorXd& v_minus,
                                 const Eigen::VectorXd& v_plus,
                                 const Eigen::VectorXd& p_sum) {
    return v_plus.dot(p_sum) > 0 && v_minus.dot(p_sum) > 0;
  }

  // Positive values only; anything else is ignored.
  void set_max_depth(int d) {
    if (d > 0) max_depth = d;
  }

  int get_max_depth() const { return max_depth; }
  double get_max_energy_error() const { return max_energy_error; }

  // Extends the trajectory from the sampler's point by 2^depth steps in
  // direction +1 or -1, unless it stops early. begin is the built point next
  // to the existing trajectory, end the outermost one, which is left in the
  // sampler's point; z_propose receives the subtree's chosen point. Adds the
  // subtree's momenta to p_sum, its weights to log_sum_weight and its
  // acceptance terms to sum_metro_prob. False when a step diverged or a
  // no-U-turn test failed anywhere inside.
  bool build_tree(int subtree_depth, ps_point& z_propose,
                  Eigen::VectorXd& v_begin, Eigen::VectorXd& v_end,
                  Eigen::VectorXd& p_sum, Eigen::VectorXd& p_begin,
                  Eigen::VectorXd& p_end, double H0, double direction,
                  int& n_leapfrog_count, double& log_sum_weight,
                  double& sum_metro_prob, callbacks::logger& logger);

 protected:
  int depth;
  int max_depth;
  double max_energy_error;
  int n_leapfrog;
  bool divergent;
  double energy;

 private:
  // What one recursion level of build_tree keeps of its two halves.
  struct level {
    explicit level(Eigen::Index n)
        : second_proposal(n),
          p_first_end(n),
          v_first_end(n),
          p_sum_first(n),
          p_second_begin(n),
          v_second_begin(n),
          p_sum_second(n) {}
    ps_point second_proposal;
    Eigen::VectorXd p_first_end, v_first_end, p_sum_first;
    Eigen::VectorXd p_second_begin, v_second_begin, p_sum_second;
  };

  // Makes levels 1 .. d available to build_tree(d, ...).
  void reserve_levels(int d);

  void assign_position(const ps_point& z) {
    static_cast<ps_point&>(this->point) = z;
  }

  // The transition's own state.
  ps_point forward_end, backward_end, selected, proposal;
  Eigen::VectorXd p_sum, p_sum_forward, p_sum_backward;
  Eigen::VectorXd p_forward_outer, p_forward_inner;
  Eigen::VectorXd p_backward_inner, p_backward_outer;
  Eigen::VectorXd v_forward_outer, v_forward_inner;
  Eigen::VectorXd v_backward_inner, v_backward_outer;
  // A partial momentum sum handed to one no-U-turn test at a time.
  Eigen::VectorXd rho;
  std::vector<level> levels;
};

}  // namespace mcmc
}  // namespace velk

#endif
