#ifndef VELK_SERVICES_UTIL_VALIDATE_DIAG_INV_METRIC_HPP
#define VELK_SERVICES_UTIL_VALIDATE_DIAG_INV_METRIC_HPP

#include <velk/callbacks/logger.hpp>

#include <Eigen/Core>

namespace velk {
namespace services {
namespace util {

// Every element finite and positive; an empty vector passes. Otherwise
// logs "Inverse Euclidean metric not positive definite." at error level and
// raises std::domain_error "Initialization failure".
void validate_diag_inv_metric(const Eigen::VectorXd& inv_metric,
                              callbacks::logger& logger);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
