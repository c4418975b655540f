#ifndef VELK_SERVICES_UTIL_READ_DIAG_INV_METRIC_HPP
#define VELK_SERVICES_UTIL_READ_DIAG_INV_METRIC_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/io/var_context.hpp>

#include <Eigen/Core>

#include <cstddef>

namespace velk {
namespace services {
namespace util {

// The diagonal inverse metric: the vector "inv_metric" of num_params values
// from the context. A missing or misshapen variable is logged at error
// level with the context's own reason and raises std::domain_error
// "Initialization failure".
Eigen::VectorXd read_diag_inv_metric(const io::var_context& init_context,
                                     std::size_t num_params,
                                     callbacks::logger& logger);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
