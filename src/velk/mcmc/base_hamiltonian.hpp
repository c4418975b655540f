#ifndef VELK_MCMC_BASE_HAMILTONIAN_HPP
#define VELK_MCMC_BASE_HAMILTONIAN_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/model/gradient.hpp>

#include <Eigen/Core>

#include <limits>
#include <stdexcept>
#include <string>

namespace velk {
namespace mcmc {

// The Hamiltonian H = V + T over a model: the potential V (minus the log
// density) with its gradient from the model, the kinetic energy T of the
// momentum from the metric, the derivatives the integrator needs and fresh
// momenta. Borrows the model; metrics are members of their sampler and are
// never deleted through this base.
template <class Model, class Point, class BaseRNG>
class base_hamiltonian {
 public:
  using PointType = Point;

  explicit base_hamiltonian(const Model& model) : model(model) {}

  // Kinetic energy.
  virtual double T(const Point& z) = 0;
  virtual double tau(const Point& z) = 0;
  virtual double phi(const Point& z) = 0;
  virtual double dG_dt(const Point& z, callbacks::logger& logger) = 0;
  virtual Eigen::VectorXd dtau_dq(const Point& z,
                                  callbacks::logger& logger) = 0;
  // The velocity.
  virtual Eigen::VectorXd dtau_dp(const Point& z) = 0;
  virtual Eigen::VectorXd dphi_dq(const Point& z,
                                  callbacks::logger& logger) = 0;
  // A momentum from the normal distribution whose covariance is the metric.
  virtual void sample_p(Point& z, BaseRNG& rng) = 0;

  double H(const Point& z) { return z.V + T(z); }

  // V and g at z.q. A std::domain_error from the model (an argument check
  // failing inside it) rejects the point rather than ending the run: it is
  // reported, V becomes +infinity so that the energy test of the sampler
  // refuses the state, and g keeps its old contents, negated with the rest.
  // Any other exception passes on with V and g untouched.
  void update_potential_gradient(Point& z, callbacks::logger& logger) {
    try {
      velk::model::gradient(model, z.q, z.V, z.g, logger);
      z.V = -z.V;
    } catch (const std::domain_error& e) {
      write_rejection(logger, e.what());
      z.V = std::numeric_limits<double>::infinity();
    }
    z.g = -z.g;
  }

 protected:
  const Model& model;

 private:
  static void write_rejection(callbacks::logger& logger, const char* what) {
    logger.error(
        "Informational Message: The current Metropolis proposal is about to "
        "be rejected because of the following issue:");
    logger.error(std::string(what));
    logger.error(
        "If this warning occurs sporadically, such as for highly constrained "
        "variable types like covariance matrices, then the sampler is fine,");
    logger.error(
        "but if this warning occurs often then your model may be either "
        "severely ill-conditioned or misspecified.");
    logger.error(std::string());
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
