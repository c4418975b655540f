#ifndef VELK_IO_VELK_CSV_ADAPTATION_HPP
#define VELK_IO_VELK_CSV_ADAPTATION_HPP

#include <Eigen/Core>

namespace velk {
namespace io {

// The result of warm-up adaptation as read back from an output CSV file:
// the step size and the inverse metric (one row for a diagonal metric, a
// square matrix for a dense one, empty for a unit metric).
struct velk_csv_adaptation {
  double step_size = 0;
  Eigen::Matrix<double, -1, -1> metric;
};

}  // namespace io
}  // namespace velk

#endif
