#ifndef VELK_MCMC_BASE_HMC_HPP
#define VELK_MCMC_BASE_HMC_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/base_mcmc.hpp>

#include <boost/random/uniform_01.hpp>
#include <boost/random/variate_generator.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace velk {
namespace mcmc {

// What the static and No-U-Turn samplers share: the chain's phase-space
// point, metric and integrator, the step size with its optional jitter,
// the search for a first step size, the diagnostic columns (q, p and g of
// the point) and the outputs of the adapted state. Owns the point, metric
// and integrator; borrows the model and the chain's engine, which must
// outlive it. The engine feeds the momenta, the uniform draws of the
// kernels and the jitter, in the order the kernels fix.
template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
class base_hmc : public base_mcmc {
 public:
  using metric_type = Hamiltonian<Model, BaseRNG>;
  using point_type = typename metric_type::PointType;
  using inv_metric_type = typename point_type::inv_metric_type;

  base_hmc(const Model& model, BaseRNG& rng)
      : point(static_cast<Eigen::Index>(model.num_params_r())),
        metric(model),
        rng(rng),
        uniform01(rng, boost::uniform_01<>()),
        nominal_stepsize(0.1),
        stepsize(0.1),
        stepsize_jitter(0) {}

  // "Step size = " and the nominal step size, then the inverse metric.
  void write_sampler_state(callbacks::writer& writer) override {
    write_sampler_stepsize(writer);
    point.write_metric(writer);
  }

  void get_sampler_diagnostic_names(const std::vector<std::string>& model_names,
                                    std::vector<std::string>& names) override {
    point.get_param_names(model_names, names);
  }

  void get_sampler_diagnostics(std::vector<double>& values) override {
    point.get_params(values);
  }

  // Positive values only; anything else, NaN included, is ignored.
  virtual void set_nominal_stepsize(double e) {
    if (e > 0) nominal_stepsize = e;
  }

  // Values in (0, 1) only; anything else is ignored.
  virtual void set_stepsize_jitter(double j) {
    if (j > 0 && j < 1) stepsize_jitter = j;
  }

  void set_inv_metric(const inv_metric_type& inv_metric) {
    point.inv_metric = inv_metric;
  }

  // The step size of the coming transition: uniform on
  // [nominal (1 - j), nominal (1 + j)) with a jitter j, which takes one
  // uniform draw; the nominal one, without a draw, otherwise.
  void sample_stepsize() {
    stepsize = nominal_stepsize;
    if (stepsize_jitter != 0)
      stepsize *= 1.0 + stepsize_jitter * (2.0 * uniform01() - 1.0);
  }

  // Doubles or halves the nominal step size from where it stands until one
  // leapfrog step from the current position, with a fresh momentum each
  // time, crosses an acceptance of 0.8. Leaves the point as it found it,
  // unless it throws std::runtime_error for a step size beyond 1e7 or one
  // that reached 0.
  void init_stepsize(callbacks::logger& logger);

  void write_sampler_stepsize(callbacks::writer& writer) {
    std::stringstream line;
    line << "Step size = " << nominal_stepsize;
    writer(line.str());
  }

  // The adapted-metric record: stepsize, metric_type and inv_metric.
  void write_sampler_state_struct(callbacks::structured_writer& writer) {
    writer.begin_record();
    writer.write("stepsize", nominal_stepsize);
    writer.write("metric_type", std::string(metric_type::metric_name));
    writer.write("inv_metric", point.inv_metric);
    writer.end_record();
  }

  point_type& z() { return point; }
  const point_type& z() const { return point; }
  double get_nominal_stepsize() const { return nominal_stepsize; }
  // The step size of the latest transition, after jitter.
  double get_current_stepsize() const { return stepsize; }
  double get_stepsize_jitter() const { return stepsize_jitter; }

 protected:
  point_type point;
  Integrator<metric_type> integrator;
  metric_type metric;
  BaseRNG& rng;
  boost::variate_generator<BaseRNG&, boost::uniform_01<>> uniform01;
  double nominal_stepsize;
  double stepsize;
  double stepsize_jitter;
};

}  // namespace mcmc
}  // namespace velk

#endif
