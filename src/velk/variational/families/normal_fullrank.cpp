/*
 * Implements a Gaussian with mean mu_ and covariance L L^T, where L is the lower triangular factor
 * L_chol_. The same type also serves as a plain container for gradients and squared gradients,
 * which is why it has element-wise arithmetic. The constructor from a mean and a factor and the
 * setters validate their input, whereas the arithmetic operators check at most the dimensions.
 * transform and entropy read the object as a distribution.
 */
#include <velk/math/err/check_not_nan.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/variational/families/normal_fullrank.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace velk {
namespace variational {
namespace {

// Reports the position counted from 1, so r = 0, c = 1 appears as [1,2]. Kept out of line so that
// the scan stays small.
[[noreturn]] __attribute__((noinline, cold)) void throw_not_lower_triangular(
    const char* function, Eigen::Index r, Eigen::Index c, double value) {
  std::ostringstream msg1;
  msg1 << "is not lower triangular;"
       << " "
       << "Cholesky factor"
       << "[" << r + 1 << "," << c + 1 << "]=";
  math::throw_domain_error(function, "Cholesky factor", value,
                           msg1.str().c_str(), "");
}

// Every entry above the diagonal must compare equal to 0 (NaN does not);
// scanned column by column, each column from the top.
void check_lower_triangular(const char* function, const Eigen::MatrixXd& L) {
  // Column 0 has nothing above the diagonal. The bound on r matters for a matrix wider than it is
  // tall, because set_L_chol runs this scan before its shape checks.
  for (Eigen::Index c = 1; c < L.cols(); ++c)
    for (Eigen::Index r = 0; r < c && r < L.rows(); ++r)
      if (!(L.coeff(r, c) == 0.0))
        throw_not_lower_triangular(function, r, c, L.coeff(r, c));
}

// The row-by-row search for the first NaN strides through the column-major
// factor; a contiguous scan tells first whether there is any.
void check_factor_not_nan(const char* function, const Eigen::MatrixXd& L) {
  if (L.hasNaN()) math::check_not_nan(function, "Cholesky factor", L);
}

void check_square(const char* function, const Eigen::MatrixXd& L) {
  math::check_size_match(function, "Expecting a square matrix; rows of ",
                         "Cholesky factor", L.rows(), "columns of ",
                         "Cholesky factor", L.cols());
}

}  // namespace

// All zeros, including the factor: the starting state of a container or accumulator, not a usable
// distribution.
normal_fullrank::normal_fullrank(std::size_t dimension)
    : mu_(Eigen::VectorXd::Zero(static_cast<Eigen::Index>(dimension))),
      L_chol_(Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(dimension),
                                    static_cast<Eigen::Index>(dimension))),
      dimension_(static_cast<int>(dimension)) {}

// The identity factor gives unit variances around cont_params, so transform(eta) is cont_params +
// eta.
normal_fullrank::normal_fullrank(const Eigen::VectorXd& cont_params)
    : mu_(cont_params),
      L_chol_(
          Eigen::MatrixXd::Identity(cont_params.size(), cont_params.size())),
      dimension_(static_cast<int>(cont_params.size())) {}

// The members are copied first and then checked; a failed check throws, so no invalid object comes
// into being.
normal_fullrank::normal_fullrank(const Eigen::VectorXd& mu,
                                 const Eigen::MatrixXd& L_chol)
    : mu_(mu), L_chol_(L_chol), dimension_(static_cast<int>(mu.size())) {
  static const char* function = "velk::variational::normal_fullrank";
  math::check_not_nan(function, "Mean vector", mu_);
  // Fails only when the length does not fit the int dimension.
  if (mu_.size() > 0)
    math::check_size_match(function, "Dimension of input vector", mu_.size(),
                           "Dimension of current vector", dimension());
  check_square(function, L_chol_);
  check_lower_triangular(function, L_chol_);
  math::check_size_match(function, "Dimension of mean vector", dimension(),
                         "Dimension of Cholesky factor", L_chol_.rows());
  // A NaN above the diagonal has already failed the triangular check, so this one finds those on
  // or below it.
  check_factor_not_nan(function, L_chol_);
}

// Assigns only after both checks, so a rejected vector leaves the old mean in place.
void normal_fullrank::set_mu(const Eigen::VectorXd& mu) {
  static const char* function = "velk::variational::set_mu";
  math::check_not_nan(function, "Mean vector", mu);
  math::check_size_match(function, "Dimension of input vector", mu.size(),
                         "Dimension of current vector", dimension());
  mu_ = mu;
}

// As in set_mu, the stored factor changes only once every check has passed.
void normal_fullrank::set_L_chol(const Eigen::MatrixXd& L_chol) {
  static const char* function = "velk::variational::set_L_chol";
  check_lower_triangular(function, L_chol);
  math::check_size_match(function, "Dimension of mean vector", dimension(),
                         "Dimension of Cholesky factor", L_chol.rows());
  check_factor_not_nan(function, L_chol);
  // A factor with the right row count but another column count would break
  // the invariant that every product and element-wise operation relies on.
  check_square(function, L_chol);
  L_chol_ = L_chol;
}

// Keeps the dimension, so the object can be reused as an accumulator, as adapt_eta does between
// trials.
void normal_fullrank::set_to_zero() {
  mu_.setZero(dimension_);
  L_chol_.setZero(dimension_, dimension_);
}

normal_fullrank& normal_fullrank::operator=(const normal_fullrank& rhs) {
  static const char* function = "velk::variational::normal_fullrank::operator=";
  // Eigen's own assignment would resize the target silently; this check keeps dimension_ in step
  // with the storage.
  math::check_size_match(function, "Dimension of lhs", dimension(),
                         "Dimension of rhs", rhs.dimension());
  mu_ = rhs.mu_;
  L_chol_ = rhs.L_chol_;
  return *this;
}

normal_fullrank& normal_fullrank::operator+=(const normal_fullrank& rhs) {
  static const char* function =
      "velk::variational::normal_fullrank::operator+=";
  math::check_size_match(function, "Dimension of lhs", dimension(),
                         "Dimension of rhs", rhs.dimension());
  mu_ += rhs.mu_;
  L_chol_ += rhs.L_chol_;
  return *this;
}

// Divides every entry, those above the diagonal included. There 0 / 0 would give NaN, so the
// divisor needs non-zero entries, for example after += 1.0, when 0 / 1 stays 0.
normal_fullrank& normal_fullrank::operator/=(const normal_fullrank& rhs) {
  static const char* function =
      "velk::variational::normal_fullrank::operator/=";
  math::check_size_match(function, "Dimension of lhs", dimension(),
                         "Dimension of rhs", rhs.dimension());
  mu_.array() /= rhs.mu_.array();
  L_chol_.array() /= rhs.L_chol_.array();
  return *this;
}

// Also shifts the entries above the diagonal, so for a non-zero scalar and dimension 2 or more the
// factor is no longer triangular and set_L_chol would refuse it.
normal_fullrank& normal_fullrank::operator+=(double scalar) {
  mu_.array() += scalar;
  L_chol_.array() += scalar;
  return *this;
}

normal_fullrank& normal_fullrank::operator*=(double scalar) {
  mu_ *= scalar;
  L_chol_ *= scalar;
  return *this;
}

// The result goes through the validating constructor; it passes the triangular check because 0
// squared is 0.
normal_fullrank normal_fullrank::square() const {
  return normal_fullrank(Eigen::VectorXd(mu_.array().square()),
                         Eigen::MatrixXd(L_chol_.array().square()));
}

// A negative entry becomes NaN, which the constructor rejects with an exception.
normal_fullrank normal_fullrank::sqrt() const {
  return normal_fullrank(Eigen::VectorXd(mu_.array().sqrt()),
                         Eigen::MatrixXd(L_chol_.array().sqrt()));
}

// d/2 (1 + log 2 pi) + log |det L|; a zero diagonal entry is skipped rather
// than sending the sum to -inf.
double normal_fullrank::entropy() const {
  // For diagonal entries 1 and 2 the result is 2.8379 + 0 + 0.6931 = 3.5310.
  double result = dimension() * 1.4189385332046727;
  for (int d = 0; d < dimension(); ++d) {
    // The determinant of a triangular matrix is the product of its diagonal, so other entries play
    // no part; the absolute value is needed because diagonal entries may be negative.
    const double abs_diag = std::fabs(L_chol_.coeff(d, d));
    if (abs_diag != 0.0) result += std::log(abs_diag);
  }
  return result;
}

// With mu = (1, 0), L rows (2, 0) and (1, 1), and eta = (1, 3), the product is (2, 4) and the
// result (3, 4).
Eigen::VectorXd normal_fullrank::transform(const Eigen::VectorXd& eta) const {
  static const char* function = "velk::variational::normal_fullrank::transform";
  math::check_size_match(function, "Dimension of input vector", eta.size(),
                         "Dimension of mean vector", dimension());
  math::check_not_nan(function, "Input vector", eta);
  return L_chol_ * eta + mu_;
}

}  // namespace variational
}  // namespace velk
