#ifndef VELK_SERVICES_UTIL_CREATE_UNIT_E_DENSE_INV_METRIC_HPP
#define VELK_SERVICES_UTIL_CREATE_UNIT_E_DENSE_INV_METRIC_HPP

#include <velk/io/array_var_context.hpp>

#include <cstddef>

namespace velk {
namespace services {
namespace util {

// The dense inverse metric used when no file is given: "inv_metric", the
// num_params by num_params identity, offered as an inverse-metric file
// would be.
io::array_var_context create_unit_e_dense_inv_metric(std::size_t num_params);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
