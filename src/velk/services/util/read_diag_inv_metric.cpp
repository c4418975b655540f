/*
 * Reads the diagonal in three steps, the declared dims, the number of values held, then the copy
 * into an Eigen vector, with a failure at either check logged and turned into the same
 * std::domain_error.
 */
#include <velk/services/util/read_diag_inv_metric.hpp>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk {
namespace services {
namespace util {

Eigen::VectorXd read_diag_inv_metric(const io::var_context& init_context,
                                     std::size_t num_params,
                                     callbacks::logger& logger) {
  Eigen::VectorXd inv_metric;
  try {
    init_context.validate_dims("read diag inv metric", "inv_metric", "vector_d",
                               {num_params});
    const std::vector<double> values = init_context.vals_r("inv_metric");
    // A context whose values disagree with its own dims must not be read
    // past its end.
    if (values.size() < num_params)
      throw std::runtime_error(
          "inv_metric holds fewer values than its dims declare");
    // The map only views the storage of values; the assignment copies num_params elements into
    // inv_metric, which therefore stays valid after the local vector is gone.
    inv_metric = Eigen::Map<const Eigen::VectorXd>(
        values.data(), static_cast<Eigen::Index>(num_params));
  } catch (const std::exception& e) {
    logger.error("Cannot get inverse Euclidean metric from input file.");
    logger.error("Caught exception: ");
    logger.error(e.what());
    throw std::domain_error("Initialization failure");
  }
  return inv_metric;
}

}  // namespace util
}  // namespace services
}  // namespace velk
