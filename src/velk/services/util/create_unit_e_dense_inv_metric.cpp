#include <velk/services/util/create_unit_e_dense_inv_metric.hpp>

#include <string>
#include <vector>

namespace velk {
namespace services {
namespace util {

io::array_var_context create_unit_e_dense_inv_metric(std::size_t num_params) {
  // Column-major identity: the diagonal sits every num_params + 1 values.
  std::vector<double> values(num_params * num_params, 0.0);
  for (std::size_t i = 0; i < num_params; ++i)
    values[i * (num_params + 1)] = 1.0;
  return io::array_var_context({"inv_metric"}, values,
                               {{num_params, num_params}});
}

}  // namespace util
}  // namespace services
}  // namespace velk
