/*
 * Reads the variable params_r and cuts it into points of the model's length. The dimensions choose
 * the case: two make a matrix with a point per row, otherwise the values form a single point. The
 * count is checked in both cases before values are copied.
 */
#include <velk/cmdline/get_uparams_r.hpp>

#include <velk/cmdline/get_var_context.hpp>

#include <cstddef>
#include <sstream>
#include <stdexcept>

namespace cmdvelk {

namespace {

void check_count(std::size_t expected, std::size_t found) {
  if (expected == found) return;
  std::stringstream msg;
  msg << "Incorrect number of unconstrained parameters provided! Model has "
      << expected << " parameters but " << found << " were found.";
  throw std::invalid_argument(msg.str());
}

}  // namespace

std::vector<std::vector<double>> get_uparams_r(
    const std::string& file, const velk::model::model_base& model) {
  const auto context = get_var_context(file);
  const std::vector<double> values = context->vals_r("params_r");
  if (values.empty())
    throw std::invalid_argument(
        "Unconstrained parameters file has no variable 'params_r' with "
        "unconstrained parameter values!");
  const std::vector<std::size_t> dims = context->dims_r("params_r");
  const std::size_t num_params = model.num_params_r();

  if (dims.size() == 2) {
    const std::size_t rows = dims[0];
    // The number of columns must fit the model, while the number of rows is free and sets how many
    // points are returned.
    check_count(num_params, dims[1]);
    // Column-major: element (k, j) is at k + rows * j.
    std::vector<std::vector<double>> points(rows,
                                            std::vector<double>(num_params));
    // With 2 rows and 3 parameters, point 1 takes the values at 1, 3 and 5.
    for (std::size_t k = 0; k < rows; ++k)
      for (std::size_t j = 0; j < num_params; ++j)
        points[k][j] = values[k + rows * j];
    return points;
  }
  // A single value counts as a vector of one.
  check_count(num_params, dims.empty() ? 1 : dims[0]);
  return {std::vector<double>(values.begin(), values.begin() + num_params)};
}

}  // namespace cmdvelk
