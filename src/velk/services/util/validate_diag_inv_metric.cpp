/*
 * Applies two element-wise checks to a diagonal metric and reports either failure in the same way.
 */
#include <velk/services/util/validate_diag_inv_metric.hpp>

#include <velk/math/err/check_finite.hpp>
#include <velk/math/err/check_positive.hpp>

#include <stdexcept>

namespace velk {
namespace services {
namespace util {

void validate_diag_inv_metric(const Eigen::VectorXd& inv_metric,
                              callbacks::logger& logger) {
  try {
    // Needed beside the positivity check, since an infinite element is greater than zero and would
    // pass that one alone.
    math::check_finite("check_finite", "inv_metric", inv_metric);
    math::check_positive("check_positive", "inv_metric", inv_metric);
  } catch (const std::domain_error&) {
    logger.error("Inverse Euclidean metric not positive definite.");
    throw std::domain_error("Initialization failure");
  }
}

}  // namespace util
}  // namespace services
}  // namespace velk
