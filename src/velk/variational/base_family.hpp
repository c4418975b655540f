#ifndef VELK_VARIATIONAL_BASE_FAMILY_HPP
#define VELK_VARIATIONAL_BASE_FAMILY_HPP

#include <Eigen/Core>

namespace velk {
namespace variational {

// A Gaussian approximation on a model's unconstrained parameter space. The
// ADVI code is written over the concrete family types, which also offer
// the same constructors, setters, arithmetic and Monte-Carlo gradient; this
// interface holds only what every family answers about its distribution.
// No data; the destructor is protected and non-virtual, so a family is
// never deleted through this interface.
class base_family {
 public:
  // Number of unconstrained parameters covered.
  virtual int dimension() const = 0;
  virtual const Eigen::VectorXd& mean() const = 0;
  virtual double entropy() const = 0;
  // The point of parameter space that the standard normal vector eta maps
  // to.
  virtual Eigen::VectorXd transform(const Eigen::VectorXd& eta) const = 0;

 protected:
  base_family() = default;
  base_family(const base_family&) = default;
  base_family& operator=(const base_family&) = default;
  ~base_family() = default;
};

}  // namespace variational
}  // namespace velk

#endif
