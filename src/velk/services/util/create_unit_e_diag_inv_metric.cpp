/*
 * Wraps a vector of ones as a one-dimensional variable in memory; 3 parameters give the values 1,
 * 1, 1.
 */
#include <velk/services/util/create_unit_e_diag_inv_metric.hpp>

#include <string>
#include <vector>

namespace velk {
namespace services {
namespace util {

io::array_var_context create_unit_e_diag_inv_metric(std::size_t num_params) {
  return io::array_var_context(
      {"inv_metric"}, std::vector<double>(num_params, 1.0), {{num_params}});
}

}  // namespace util
}  // namespace services
}  // namespace velk
