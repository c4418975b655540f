#ifndef VELK_MCMC_DENSE_E_POINT_HPP
#define VELK_MCMC_DENSE_E_POINT_HPP

#include <velk/mcmc/ps_point.hpp>

#include <sstream>

namespace velk {
namespace mcmc {

// The point of the dense metric: inv_metric is the full inverse metric,
// symmetric positive definite (the inverse-metric input and the covariance
// adaptation guarantee it).
class dense_e_point : public ps_point {
 public:
  using inv_metric_type = Eigen::MatrixXd;

  explicit dense_e_point(Eigen::Index n)
      : ps_point(n), inv_metric(Eigen::MatrixXd::Identity(n, n)) {}

  inv_metric_type inv_metric;

  // A header line, then one line per row with its entries joined by ", ";
  // a matrix without rows writes one empty line.
  void write_metric(callbacks::writer& writer) override {
    writer("Elements of inverse mass matrix:");
    if (inv_metric.rows() == 0) writer(std::string());
    for (Eigen::Index i = 0; i < inv_metric.rows(); ++i) {
      std::stringstream line;
      for (Eigen::Index j = 0; j < inv_metric.cols(); ++j) {
        if (j > 0) line << ", ";
        line << inv_metric(i, j);
      }
      writer(line.str());
    }
  }
};

}  // namespace mcmc
}  // namespace velk

#endif
