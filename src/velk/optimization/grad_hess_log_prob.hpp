#ifndef VELK_OPTIMIZATION_GRAD_HESS_LOG_PROB_HPP
#define VELK_OPTIMIZATION_GRAD_HESS_LOG_PROB_HPP

#include <velk/model/log_prob_grad.hpp>
#include <velk/model/model_base.hpp>

#include <cstddef>
#include <ostream>
#include <vector>

namespace velk {
namespace model {

// The log density at params_r (flavour per the two switches), its gradient
// by reverse mode, and its Hessian as the five-point central difference of
// that gradient,
//   d g_j / d x_i ~ sum_k w_k g_j(x + o_k e_i) / h,
// with offsets o = (-2h, -h, h, 2h), h = 1e-3, and weights w = (1/12, -2/3,
// 2/3, -1/12). Each perturbed gradient adds half its estimate to (i, j) and
// to (j, i), so the result is symmetric: off the diagonal the mean of the
// two estimates of the cross derivative.
//
// hessian gets n * n entries, row-major. 1 + 4n gradient evaluations; the
// message stream gets the model's text of the first one only. params_r is
// not changed (the perturbations go to a copy). Exceptions from the model
// pass through.
template <bool propto, bool jacobian, typename M>
double grad_hess_log_prob(const M& model, const std::vector<double>& params_r,
                          const std::vector<int>& params_i,
                          std::vector<double>& gradient,
                          std::vector<double>& hessian,
                          std::ostream* msgs = nullptr) {
  static const double perturbations[4] = {-0.002, -0.001, 0.001, 0.002};
  // w_k / (2h): each estimate is added twice.
  static const double half_epsilon_coeff[4] = {
      (1.0 / 12.0) / 0.002, (-2.0 / 3.0) / 0.002, (2.0 / 3.0) / 0.002,
      (-1.0 / 12.0) / 0.002};

  const double lp = log_prob_grad<propto, jacobian>(model, params_r, params_i,
                                                    gradient, msgs);
  const std::size_t n = params_r.size();
  hessian.assign(n * n, 0.0);
  std::vector<double> perturbed_grad(n);
  std::vector<double> x = params_r;
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) {
      x[i] = params_r[i] + perturbations[k];
      log_prob_grad<propto, jacobian>(model, x, params_i, perturbed_grad);
      for (std::size_t j = 0; j < n; ++j) {
        const double term = half_epsilon_coeff[k] * perturbed_grad[j];
        hessian[i * n + j] += term;
        hessian[j * n + i] += term;
      }
    }
    x[i] = params_r[i];
  }
  return lp;
}

extern template double grad_hess_log_prob<true, true, model_base>(
    const model_base&, const std::vector<double>&, const std::vector<int>&,
    std::vector<double>&, std::vector<double>&, std::ostream*);
extern template double grad_hess_log_prob<true, false, model_base>(
    const model_base&, const std::vector<double>&, const std::vector<int>&,
    std::vector<double>&, std::vector<double>&, std::ostream*);

}  // namespace model
}  // namespace velk

#endif
