#ifndef VELK_MATH_ERR_CHECK_SYMMETRIC_HPP
#define VELK_MATH_ERR_CHECK_SYMMETRIC_HPP

#include <Eigen/Core>

namespace velk {
namespace math {

// Square test (std::invalid_argument), then |y(m, n) - y(n, m)| <= 1e-8 over
// the upper triangle, row by row (std::domain_error; a NaN fails).
void check_symmetric(const char* function, const char* name,
                     const Eigen::MatrixXd& y);

}  // namespace math
}  // namespace velk

#endif
