#ifndef VELK_MATH_ERR_CHECK_POS_DEFINITE_HPP
#define VELK_MATH_ERR_CHECK_POS_DEFINITE_HPP

#include <Eigen/Core>

namespace velk {
namespace math {

// Square, symmetric, non-empty, free of NaN, and positive definite by a
// pivoting LDLT; each stage throws at its first failure.
void check_pos_definite(const char* function, const char* name,
                        const Eigen::MatrixXd& y);

}  // namespace math
}  // namespace velk

#endif
