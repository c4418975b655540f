#ifndef VELK_MCMC_BASE_STATIC_HMC_HPP
#define VELK_MCMC_BASE_STATIC_HMC_HPP

#include <velk/mcmc/base_hmc.hpp>
#include <velk/mcmc/ps_point.hpp>

#include <string>
#include <vector>

namespace velk {
namespace mcmc {

// Hamiltonian Monte Carlo with a static integration time: num_steps
// leapfrog steps from a fresh momentum, then a Metropolis accept or reject
// of the end point on the change of H. The step count follows the nominal
// step size (int_time / nominal_stepsize, at least 1); a jittered step size
// changes the trajectory's length, not its count.
template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
class base_static_hmc
    : public base_hmc<Model, Hamiltonian, Integrator, BaseRNG> {
 public:
  base_static_hmc(const Model& model, BaseRNG& rng)
      : base_hmc<Model, Hamiltonian, Integrator, BaseRNG>(model, rng),
        int_time(1),
        num_steps(10),
        energy(0),
        start(static_cast<Eigen::Index>(model.num_params_r())) {}

  sample transition(sample& init_sample, callbacks::logger& logger) override;

  void get_sampler_param_names(std::vector<std::string>& names) override {
    names.push_back("stepsize__");
    names.push_back("int_time__");
    names.push_back("energy__");
  }

  void get_sampler_params(std::vector<double>& values) override {
    values.push_back(this->stepsize);
    values.push_back(int_time);
    values.push_back(energy);
  }

  void set_nominal_stepsize(double e) override {
    if (e > 0) {
      this->nominal_stepsize = e;
      update_num_steps();
    }
  }

  // Both positive, or neither is taken.
  void set_stepsize_and_int_time(double e, double t) {
    if (e > 0 && t > 0) {
      this->nominal_stepsize = e;
      int_time = t;
      update_num_steps();
    }
  }

  // int_time / nominal_stepsize truncated towards zero, at least 1; a
  // quotient beyond the range of int saturates.
  void update_num_steps();

  double get_int_time() const { return int_time; }
  int get_num_steps() const { return num_steps; }

 protected:
  double int_time;
  int num_steps;
  double energy;

 private:
  ps_point start;
};

}  // namespace mcmc
}  // namespace velk

#endif
