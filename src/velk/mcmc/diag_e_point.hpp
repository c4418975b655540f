#ifndef VELK_MCMC_DIAG_E_POINT_HPP
#define VELK_MCMC_DIAG_E_POINT_HPP

#include <velk/mcmc/ps_point.hpp>

#include <sstream>

namespace velk {
namespace mcmc {

// The point of the diagonal metric: inv_metric is the diagonal of the
// inverse metric, one positive entry per parameter.
class diag_e_point : public ps_point {
 public:
  using inv_metric_type = Eigen::VectorXd;

  explicit diag_e_point(Eigen::Index n)
      : ps_point(n), inv_metric(Eigen::VectorXd::Ones(n)) {}

  inv_metric_type inv_metric;

  // A header line and one line of the entries joined by ", " (empty when
  // there are no parameters), six significant digits.
  void write_metric(callbacks::writer& writer) override {
    writer("Diagonal elements of inverse mass matrix:");
    std::stringstream line;
    for (Eigen::Index i = 0; i < inv_metric.size(); ++i) {
      if (i > 0) line << ", ";
      line << inv_metric(i);
    }
    writer(line.str());
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
