#ifndef VELK_SERVICES_UTIL_READ_DENSE_INV_METRIC_HPP
#define VELK_SERVICES_UTIL_READ_DENSE_INV_METRIC_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/io/var_context.hpp>

#include <Eigen/Core>

#include <cstddef>

namespace velk {
namespace services {
namespace util {

// The dense inverse metric: the num_params by num_params matrix
// "inv_metric" from the context, element [i, j] of the variable at row i
// and column j. A missing or misshapen variable is logged at error level
// with the context's own reason and raises std::domain_error
// "Initialization failure".
Eigen::MatrixXd read_dense_inv_metric(const io::var_context& init_context,
                                      std::size_t num_params,
                                      callbacks::logger& logger);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
