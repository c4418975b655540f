#ifndef VELK_SERVICES_UTIL_VALIDATE_DENSE_INV_METRIC_HPP
#define VELK_SERVICES_UTIL_VALIDATE_DENSE_INV_METRIC_HPP

#include <velk/callbacks/logger.hpp>

#include <Eigen/Core>

namespace velk {
namespace services {
namespace util {

// Symmetric and positive definite; an empty matrix passes. Otherwise logs
// "Inverse Euclidean metric not positive definite." at error level and
// raises std::domain_error "Initialization failure". A matrix that is not
// square raises the check's own std::invalid_argument.
void validate_dense_inv_metric(const Eigen::MatrixXd& inv_metric,
                               callbacks::logger& logger);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
