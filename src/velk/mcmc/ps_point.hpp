#ifndef VELK_MCMC_PS_POINT_HPP
#define VELK_MCMC_PS_POINT_HPP

#include <velk/callbacks/writer.hpp>

#include <Eigen/Core>

#include <string>
#include <vector>

namespace velk {
namespace mcmc {

// A point in phase space: position q (the unconstrained parameters),
// momentum p, the gradient g of the potential at q and the potential V
// (minus the log density) at q.
//
// Copying, and assigning through this base, moves exactly q, p, g and V:
// the inverse metric of a derived point stays where it is, which lets the
// samplers save and restore a trajectory's state without touching the
// metric. Points are members of their sampler and are never deleted
// through this base, so the destructor is not virtual.
class ps_point {
 public:
  explicit ps_point(Eigen::Index n) : q(n), p(n), g(n), V(0) {}

  ps_point(const ps_point&) = default;
  ps_point& operator=(const ps_point&) = default;

  Eigen::VectorXd q;
  Eigen::VectorXd p;
  Eigen::VectorXd g;
  double V;

  // The diagnostic column names: the model's names for q, then "p_" and
  // "g_" followed by them for p and g.
  virtual void get_param_names(const std::vector<std::string>& model_names,
                               std::vector<std::string>& names) {
    names.reserve(names.size() + q.size() + p.size() + g.size());
    for (Eigen::Index i = 0; i < q.size(); ++i) names.push_back(model_names[i]);
    for (Eigen::Index i = 0; i < p.size(); ++i)
      names.push_back(std::string("p_") + model_names[i]);
    for (Eigen::Index i = 0; i < g.size(); ++i)
      names.push_back(std::string("g_") + model_names[i]);
  }

  // q, then p, then g.
  virtual void get_params(std::vector<double>& values) {
    values.reserve(values.size() + q.size() + p.size() + g.size());
    for (Eigen::Index i = 0; i < q.size(); ++i) values.push_back(q(i));
    for (Eigen::Index i = 0; i < p.size(); ++i) values.push_back(p(i));
    for (Eigen::Index i = 0; i < g.size(); ++i) values.push_back(g(i));
  }

  // The inverse metric as text lines; a point without one writes nothing.
  virtual void write_metric(callbacks::writer& /*writer*/) {}
};

}  // namespace mcmc
}  // namespace velk

#endif
