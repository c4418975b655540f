#ifndef VELK_MATH_PROB_CATEGORICAL_LOGIT_LPMF_HPP
#define VELK_MATH_PROB_CATEGORICAL_LOGIT_LPMF_HPP

#include <velk/math/err/check_bounded.hpp>
#include <velk/math/err/check_finite.hpp>
#include <velk/math/rev/core/arena_matrix.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/log_sum_exp.hpp>
#include <velk/math/rev/fun/operator_subtraction.hpp>

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <type_traits>

namespace velk {
namespace math {

// log softmax(beta)[n - 1] = beta[n - 1] - log_sum_exp(beta), for a 1-based
// outcome n among K log odds. The outcome is checked before the log odds.

// Log odds of double, given as an expression; with propto the function
// returns 0 after the checks.
template <bool propto, typename Derived,
          typename = std::enable_if_t<std::is_same<typename Derived::Scalar, double>::value>>
inline double categorical_logit_lpmf(int n, const Eigen::MatrixBase<Derived>& beta_expr) {
  static constexpr const char* function = "categorical_logit_lpmf";
  const Eigen::Index K = beta_expr.size();
  internal::bounded::check(function, "categorical outcome out of support", n, 1, K);

  // Evaluated once; small K (the model's four arms) stays off the heap.
  constexpr Eigen::Index small = 32;
  std::array<double, small> local;
  Eigen::VectorXd heap;
  double* buffer = local.data();
  if (K > small) {
    heap.resize(K);
    buffer = heap.data();
  }
  Eigen::Map<Eigen::VectorXd> beta(buffer, K);
  beta = beta_expr;

  check_finite(function, "log odds parameter", beta);
  if (propto) return 0.0;
  // All finite here, so the maximum is finite.
  const double m = beta.maxCoeff();
  const double lse = m + std::log((beta.array() - m).exp().sum());
  return beta.coeff(n - 1) - lse;
}

// Differentiable log odds in the arena; propto changes nothing, since every
// term depends on beta. Records the log-sum-exp nodes and one difference.
template <bool propto>
inline var categorical_logit_lpmf(int n, const arena_vector& beta) {
  static constexpr const char* function = "categorical_logit_lpmf";
  internal::bounded::check(function, "categorical outcome out of support", n, 1, beta.size());
  check_finite(function, "log odds parameter", beta);
  return beta.coeff(n - 1) - log_sum_exp(beta);
}

template <bool propto>
inline var categorical_logit_lpmf(int n, const Eigen::Matrix<var, Eigen::Dynamic, 1>& beta) {
  static constexpr const char* function = "categorical_logit_lpmf";
  internal::bounded::check(function, "categorical outcome out of support", n, 1, beta.size());
  check_finite(function, "log odds parameter", beta);
  return categorical_logit_lpmf<propto>(n, arena_vector(beta));
}

}  // namespace math
}  // namespace velk

#endif
