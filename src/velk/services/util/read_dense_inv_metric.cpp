/*
 * Checks the declared dims of inv_metric before fetching its values, so a shape mismatch is
 * reported ahead of the conversion, and turns a std::exception from either step into one exception
 * type after logging its cause.
 */
#include <velk/services/util/read_dense_inv_metric.hpp>

#include <velk/math/prim/fun/to_matrix.hpp>

#include <exception>
#include <stdexcept>
#include <vector>

namespace velk {
namespace services {
namespace util {

Eigen::MatrixXd read_dense_inv_metric(const io::var_context& init_context,
                                      std::size_t num_params,
                                      callbacks::logger& logger) {
  Eigen::MatrixXd inv_metric;
  try {
    init_context.validate_dims("read dense inv metric", "inv_metric", "matrix",
                               {num_params, num_params});
    // Values come column-major, the order to_matrix fills.
    const int n = static_cast<int>(num_params);
    inv_metric = math::to_matrix(init_context.vals_r("inv_metric"), n, n);
  } catch (const std::exception& e) {
    logger.error("Cannot get inverse metric from input file.");
    logger.error("Caught exception: ");
    logger.error(e.what());
    // The first exception's type and text end here; callers see a single std::domain_error, and
    // the reason is found in the log alone.
    throw std::domain_error("Initialization failure");
  }
  return inv_metric;
}

}  // namespace util
}  // namespace services
}  // namespace velk
