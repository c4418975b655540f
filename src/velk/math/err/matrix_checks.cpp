/*
 * Validates square matrices in stages, from cheap shape tests to a factorization.
 * check_pos_definite builds on check_symmetric, which itself starts with the square test, so later
 * stages can index y(n, m) freely and rely on symmetry.
 */
#include <velk/math/err/check_not_nan.hpp>
#include <velk/math/err/check_pos_definite.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/math/err/check_symmetric.hpp>
#include <velk/math/err/throw_domain_error.hpp>

#include <Eigen/Cholesky>

#include <cmath>
#include <sstream>
#include <string>

namespace velk {
namespace math {
namespace {

void check_square(const char* function, const char* name,
                  const Eigen::MatrixXd& y) {
  check_size_match(function, "Expecting a square matrix; rows of ", name,
                   y.rows(), "columns of ", name, y.cols());
}

// m and n are 0-based and printed plus one. For m = 0, n = 1 the text reads "S is not symmetric.
// S[1,2] = 2, but S[2,1] = 3".
[[noreturn]] void throw_not_symmetric(const char* function, const char* name,
                                      const Eigen::MatrixXd& y, Eigen::Index m,
                                      Eigen::Index n) {
  std::ostringstream msg1, msg2;
  msg1 << "is not symmetric. " << name << "[" << m + 1 << "," << n + 1
       << "] = ";
  msg2 << ", but " << name << "[" << n + 1 << "," << m + 1
       << "] = " << y(n, m);
  throw_domain_error(function, name, y(m, n), msg1.str().c_str(),
                     msg2.str().c_str());
}

[[noreturn]] void throw_not_pos_definite(const char* function,
                                         const char* name) {
  // The sentence itself travels as y, with both message pieces empty.
  throw_domain_error(function, name, "is not positive definite.", "", "");
}

}  // namespace

void check_symmetric(const char* function, const char* name,
                     const Eigen::MatrixXd& y) {
  check_square(function, name, y);
  // The tolerance is absolute, not scaled to the entries. Two equal infinities fail as well,
  // because their difference is NaN.
  for (Eigen::Index m = 0; m < y.rows(); ++m)
    for (Eigen::Index n = m + 1; n < y.cols(); ++n)
      if (!(std::fabs(y(m, n) - y(n, m)) <= 1e-8))
        throw_not_symmetric(function, name, y, m, n);
}

void check_pos_definite(const char* function, const char* name,
                        const Eigen::MatrixXd& y) {
  check_symmetric(function, name, y);
  // A 0x0 matrix is square and symmetric, so it gets this far and is rejected here with
  // std::invalid_argument.
  check_positive(function, name, "rows", static_cast<int>(y.rows()));
  // Off-diagonal NaNs have already failed the symmetry test; what this still catches is a NaN on
  // the diagonal.
  check_not_nan(function, name, y);
  // A 1x1 matrix has a stricter floor than larger ones: 1e-9 is rejected here, though its only
  // pivot is above zero.
  if (y.rows() == 1 && !(y(0, 0) > 1e-8)) throw_not_pos_definite(function, name);
  Eigen::LDLT<Eigen::MatrixXd> ldlt(y);
  // isPositive also accepts semidefinite matrices, hence the test of D: [[1, 1], [1, 1]] gives
  // pivots 1 and 0, and the 0 fails.
  if (ldlt.info() != Eigen::Success || !ldlt.isPositive() ||
      !(ldlt.vectorD().array() > 0.0).all())
    throw_not_pos_definite(function, name);
}

}  // namespace math
}  // namespace velk
