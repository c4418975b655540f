/*
 * Implements the mean-field Gaussian as a pair of plain vectors, means and log standard
 * deviations, that serves both as a distribution and as an element-wise accumulator for gradients
 * and running averages. The setters and the two-vector constructor check lengths and NaN, while
 * the compound operators between two objects check the dimension alone. transform() and entropy()
 * read the vectors as a distribution; the arithmetic treats omega_ as raw numbers and does not
 * exponentiate it.
 */
#include <velk/math/err/check_not_nan.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <cmath>

namespace velk {
namespace variational {

// The same zeros serve two roles: exp(0) = 1 makes this a unit normal, and a gradient or running
// average starts out empty.
normal_meanfield::normal_meanfield(std::size_t dimension)
    : mu_(Eigen::VectorXd::Zero(static_cast<Eigen::Index>(dimension))),
      omega_(Eigen::VectorXd::Zero(static_cast<Eigen::Index>(dimension))),
      dimension_(static_cast<int>(dimension)) {}

normal_meanfield::normal_meanfield(const Eigen::VectorXd& cont_params)
    : mu_(cont_params),
      omega_(Eigen::VectorXd::Zero(cont_params.size())),
      dimension_(static_cast<int>(cont_params.size())) {}

// The dimension comes from mu, so the size check below is what ties omega to it.
normal_meanfield::normal_meanfield(const Eigen::VectorXd& mu,
                                   const Eigen::VectorXd& omega)
    : mu_(mu), omega_(omega), dimension_(static_cast<int>(mu.size())) {
  static const char* function = "velk::variational::normal_meanfield";
  math::check_size_match(function, "Dimension of mean vector", mu_.size(),
                         "Dimension of log std vector", omega_.size());
  math::check_not_nan(function, "Mean vector", mu_);
  math::check_not_nan(function, "Log std vector", omega_);
}

// Both checks come before the assignment, so a rejected vector leaves the current mean in place.
void normal_meanfield::set_mu(const Eigen::VectorXd& mu) {
  static const char* function = "velk::variational::normal_meanfield::set_mu";
  math::check_size_match(function, "Dimension of input vector", mu.size(),
                         "Dimension of current vector", dimension());
  math::check_not_nan(function, "Input vector", mu);
  mu_ = mu;
}

void normal_meanfield::set_omega(const Eigen::VectorXd& omega) {
  static const char* function =
      "velk::variational::normal_meanfield::set_omega";
  math::check_size_match(function, "Dimension of input vector", omega.size(),
                         "Dimension of current vector", dimension());
  math::check_not_nan(function, "Input vector", omega);
  omega_ = omega;
}

void normal_meanfield::set_to_zero() {
  mu_.setZero(dimension_);
  omega_.setZero(dimension_);
}

// dimension_ is not copied because the check has already shown it equal. Assignment therefore
// refuses an object of another size instead of resizing.
normal_meanfield& normal_meanfield::operator=(const normal_meanfield& rhs) {
  static const char* function =
      "velk::variational::normal_meanfield::operator=";
  math::check_size_match(function, "Dimension of lhs", dimension(),
                         "Dimension of rhs", rhs.dimension());
  mu_ = rhs.mu_;
  omega_ = rhs.omega_;
  return *this;
}

normal_meanfield& normal_meanfield::operator+=(const normal_meanfield& rhs) {
  static const char* function =
      "velk::variational::normal_meanfield::operator+=";
  math::check_size_match(function, "Dimension of lhs", dimension(),
                         "Dimension of rhs", rhs.dimension());
  mu_ += rhs.mu_;
  omega_ += rhs.omega_;
  return *this;
}

// Entries of rhs are not tested for zero: 1 / 0 gives infinity and 0 / 0 gives NaN, which stay in
// the object until a validating call sees them.
normal_meanfield& normal_meanfield::operator/=(const normal_meanfield& rhs) {
  static const char* function =
      "velk::variational::normal_meanfield::operator/=";
  math::check_size_match(function, "Dimension of lhs", dimension(),
                         "Dimension of rhs", rhs.dimension());
  mu_.array() /= rhs.mu_.array();
  omega_.array() /= rhs.omega_.array();
  return *this;
}

normal_meanfield& normal_meanfield::operator+=(double scalar) {
  mu_.array() += scalar;
  omega_.array() += scalar;
  return *this;
}

normal_meanfield& normal_meanfield::operator*=(double scalar) {
  mu_ *= scalar;
  omega_ *= scalar;
  return *this;
}

// Squares the stored log value, not the standard deviation: an omega of 3 becomes 9.
normal_meanfield normal_meanfield::square() const {
  return normal_meanfield(Eigen::VectorXd(mu_.array().square()),
                          Eigen::VectorXd(omega_.array().square()));
}

normal_meanfield normal_meanfield::sqrt() const {
  return normal_meanfield(Eigen::VectorXd(mu_.array().sqrt()),
                          Eigen::VectorXd(omega_.array().sqrt()));
}

// d/2 (1 + log 2 pi) + sum of the log standard deviations.
double normal_meanfield::entropy() const {
  double sum_omega = 0.0;
  for (int i = 0; i < dimension_; ++i) sum_omega += omega_.coeff(i);
  // The constant is 1 + log(2 pi). For two coordinates with omega 0 and 1 the result is 2.838 + 1
  // = 3.838; the means play no part.
  return static_cast<double>(dimension()) * 0.5 * 2.8378770664093453
         + sum_omega;
}

Eigen::VectorXd normal_meanfield::transform(const Eigen::VectorXd& eta) const {
  static const char* function =
      "velk::variational::normal_meanfield::transform";
  math::check_size_match(function, "Dimension of mean vector", dimension(),
                         "Dimension of input vector", eta.size());
  math::check_not_nan(function, "Input vector", eta);
  // With mean 1, omega log 2 and eta 1.5 the coordinate becomes 2 * 1.5 + 1 = 4. calc_grad
  // differentiates this same map, so a change here must be matched there.
  Eigen::VectorXd zeta(dimension_);
  // std::exp, not Eigen's vectorised exp, so that a draw maps to the same
  // point on every build.
  for (int i = 0; i < dimension_; ++i)
    zeta.coeffRef(i) =
        std::exp(omega_.coeff(i)) * eta.coeff(i) + mu_.coeff(i);
  return zeta;
}

}  // namespace variational
}  // namespace velk
