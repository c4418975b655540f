#ifndef VELK_SERVICES_PATHFINDER_GENERATE_MATRIX_HPP
#define VELK_SERVICES_PATHFINDER_GENERATE_MATRIX_HPP

#include <Eigen/Core>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// A rows x cols matrix of values of generator(), drawn one at a time in
// column-major order, so that column j holds draws j * rows ... and the
// sequence does not depend on how the result is later read.
template <typename Generator>
Eigen::MatrixXd generate_matrix(Generator&& generator, Eigen::Index rows,
                                Eigen::Index cols) {
  Eigen::MatrixXd result(rows, cols);
  double* out = result.data();
  for (Eigen::Index i = 0; i < rows * cols; ++i) out[i] = generator();
  return result;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
