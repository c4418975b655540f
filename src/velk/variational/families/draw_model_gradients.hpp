#ifndef VELK_VARIATIONAL_FAMILIES_DRAW_MODEL_GRADIENTS_HPP
#define VELK_VARIATIONAL_FAMILIES_DRAW_MODEL_GRADIENTS_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/math/err/check_finite.hpp>
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/math/rev/functor/gradient.hpp>
#include <velk/model/model_functional.hpp>

#include <boost/random/normal_distribution.hpp>

#include <Eigen/Core>

#include <exception>
#include <ios>
#include <sstream>

namespace velk {
namespace variational {
namespace internal {

// The draw loop shared by the families' Monte-Carlo ELBO gradients: until
// n_draws draws are accepted, fill eta with standard normal variates (one
// per coordinate, in index order, also for attempts that are later
// dropped), map it through q.transform and differentiate the model's log
// density (constants dropped, Jacobian included) at that point. An
// evaluation that throws any std::exception, or whose gradient is not
// finite, is dropped silently; accept(eta, model_grad) receives each
// accepted draw. At 10 * n_draws drops the estimate fails with
// std::domain_error. The drop count is 64-bit so that the limit cannot
// overflow for any positive n_draws.
template <class Family, class M, class BaseRNG, class Accept>
void draw_model_gradients(const Family& q, M& m, int n_draws, BaseRNG& rng,
                          callbacks::logger& logger, const char* function,
                          Accept&& accept) {
  const int d = q.dimension();
  Eigen::VectorXd eta(d);
  Eigen::VectorXd model_grad = Eigen::VectorXd::Zero(d);
  double log_p = 0.0;
  boost::random::normal_distribution<double> std_normal(0.0, 1.0);
  const long long max_drops = 10LL * n_draws;
  long long dropped = 0;
  // One stream for every attempt, emptied before each: the model's text of
  // an attempt reaches the logger only when that attempt's evaluation
  // returns.
  std::stringstream msg;
  // Also restores the format flags, which a model's printing may change.
  const std::stringstream pristine;
  int accepted = 0;
  while (accepted < n_draws) {
    for (int i = 0; i < d; ++i) eta.coeffRef(i) = std_normal(rng);
    const Eigen::VectorXd zeta = q.transform(eta);
    bool ok = true;
    try {
      msg.str(std::string());
      msg.clear();
      msg.copyfmt(pristine);
      math::gradient(model::model_functional<M>(m, &msg), zeta, log_p,
                     model_grad);
      if (msg.tellp() > std::streampos(0)) logger.info(msg);
      math::check_finite(function, "Gradient of mu", model_grad);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      if (++dropped >= max_drops)
        math::throw_domain_error(
            function, "The number of dropped evaluations",
            static_cast<unsigned long>(max_drops),
            "has reached its maximum amount (",
            "). Your model may be either severely ill-conditioned or "
            "misspecified.");
      continue;
    }
    accept(eta, model_grad);
    ++accepted;
  }
}

}  // namespace internal
}  // namespace variational
}  // namespace velk

#endif
