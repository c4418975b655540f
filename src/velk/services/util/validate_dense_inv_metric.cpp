/*
 * Turns a failed positive-definiteness check of a dense metric into one log line and a uniform
 * exception.
 */
#include <velk/services/util/validate_dense_inv_metric.hpp>

#include <velk/math/err/check_pos_definite.hpp>

#include <stdexcept>

namespace velk {
namespace services {
namespace util {

void validate_dense_inv_metric(const Eigen::MatrixXd& inv_metric,
                               callbacks::logger& logger) {
  if (inv_metric.size() == 0) return;
  try {
    // Only std::domain_error is translated; the std::invalid_argument for a non-square matrix is
    // not caught here and leaves without a log line.
    math::check_pos_definite("check_pos_definite", "inv_metric", inv_metric);
  } catch (const std::domain_error&) {
    logger.error("Inverse Euclidean metric not positive definite.");
    throw std::domain_error("Initialization failure");
  }
}

}  // namespace util
}  // namespace services
}  // namespace velk
