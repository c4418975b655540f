#ifndef VELK_SERVICES_UTIL_CREATE_UNIT_E_DIAG_INV_METRIC_HPP
#define VELK_SERVICES_UTIL_CREATE_UNIT_E_DIAG_INV_METRIC_HPP

#include <velk/io/array_var_context.hpp>

#include <cstddef>

namespace velk {
namespace services {
namespace util {

// The diagonal inverse metric used when no file is given: "inv_metric", a
// vector of num_params ones, offered as an inverse-metric file would be.
io::array_var_context create_unit_e_diag_inv_metric(std::size_t num_params);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
