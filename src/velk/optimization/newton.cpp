/*
 * Evaluates value, gradient and Hessian once at the starting point, turns them into one fixed
 * direction, then backtracks along it by evaluating the log density at shorter and shorter steps.
 * Trial points live in their own vector and params_r is written only on acceptance, which is what
 * leaves the caller's point intact when a trial throws or the search runs out.
 */
#include <velk/optimization/newton.hpp>

#include <velk/model/log_prob_grad.hpp>
#include <velk/optimization/grad_hess_log_prob.hpp>
#include <velk/optimization/make_negative_definite_and_solve.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <sstream>
#include <stdexcept>

namespace velk {
namespace optimization {

namespace {

[[noreturn]] void throw_unusable_point(double lp) {
  std::stringstream msg;
  msg << "velk::optimization::damped_newton_step: log density at the current "
         "point is "
      << lp << ", but must be above -1e+100; no Newton step can be taken";
  throw std::runtime_error(msg.str());
}

}  // namespace

template <bool jacobian>
double damped_newton_step(const model::model_base& model,
                          std::vector<double>& params_r,
                          std::vector<int>& params_i) {
  std::vector<double> gradient;
  std::vector<double> hessian;
  const double lp0 = model::grad_hess_log_prob<true, jacobian>(
      model, params_r, params_i, gradient, hessian);
  // Also false for NaN.
  if (!(lp0 > -1e100)) throw_unusable_point(lp0);

  const Eigen::Index n = static_cast<Eigen::Index>(params_r.size());
  // The Hessian is symmetric, so its row-major entries read column-major
  // give the same matrix.
  Eigen::MatrixXd H = Eigen::Map<const Eigen::MatrixXd>(hessian.data(), n, n);
  Eigen::VectorXd direction =
      Eigen::Map<const Eigen::VectorXd>(gradient.data(), n);
  // Overwrites the gradient copy in place. With H = diag(-2, 4) and gradient (2, 4) the direction
  // becomes (-1, -1), so subtracting it raises both coordinates, even along the positive
  // curvature.
  make_negative_definite_and_solve(H, direction);

  // direction = -V |Lambda|^-1 V' grad, so x - alpha direction moves uphill.
  std::vector<double> trial(params_r.size());
  double alpha = 1.0;
  // The halving sits in the loop header so that the continue after a domain error also shortens
  // the step. Trials use 1, 0.5, 0.25 and so on, down to 2^-166.
  for (int halvings = 1; halvings <= 167; ++halvings, alpha *= 0.5) {
    for (Eigen::Index i = 0; i < n; ++i)
      trial[i] = params_r[i] - alpha * direction[i];
    double lp1;
    try {
      // Only the value is used; the gradient buffer is reused as scratch, since direction no
      // longer depends on it.
      lp1 = model::log_prob_grad<true, jacobian>(model, trial, params_i,
                                                 gradient);
    } catch (const std::domain_error&) {
      continue;
    }
    // Accept no fall; a NaN trial compares false and is rejected.
    if (lp1 >= lp0) {
      params_r.swap(trial);
      return lp1;
    }
  }
  return lp0;
}

template double damped_newton_step<true>(const model::model_base&,
                                         std::vector<double>&,
                                         std::vector<int>&);
template double damped_newton_step<false>(const model::model_base&,
                                          std::vector<double>&,
                                          std::vector<int>&);

}  // namespace optimization
}  // namespace velk
