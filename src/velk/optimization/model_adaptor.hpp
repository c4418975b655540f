#ifndef VELK_OPTIMIZATION_MODEL_ADAPTOR_HPP
#define VELK_OPTIMIZATION_MODEL_ADAPTOR_HPP

#include <velk/model/log_prob_grad.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace velk {
namespace optimization {

// The objective the minimizers work on: the negated log density of a model
// (constants dropped, the log-Jacobian of the constraining transforms added
// when `jacobian` is set) and its negated gradient at an unconstrained
// point.
//
// The evaluation operator returns
//   0  success: f and g hold the objective and its gradient;
//   1  the model raised std::domain_error: f and g untouched;
//   2  the value is not finite: f holds it, g fully written;
//   3  a gradient entry is not finite: f written, g written up to it.
// Every other exception from the model passes through. Failures are
// described on the message stream, when there is one.
//
// Borrows the model and the message stream; owns its buffers, which keep
// their storage from call to call, so evaluations at a fixed dimension
// allocate nothing here.
template <typename M, bool jacobian = false>
class ModelAdaptor {
 public:
  ModelAdaptor(const M& m, const std::vector<int>& params_i,
               std::ostream* msgs)
      : model(m), integer_params(params_i), messages(msgs) {}

  int operator()(const Eigen::Matrix<double, Eigen::Dynamic, 1>& x, double& f,
                 Eigen::Matrix<double, Eigen::Dynamic, 1>& g) {
    x_values.resize(x.size());
    for (Eigen::Index i = 0; i < x.size(); ++i) x_values[i] = x.coeff(i);
    // Counted before the model runs, so failed evaluations count too.
    ++evaluation_count;

    double lp;
    try {
      lp = velk::model::log_prob_grad<true, jacobian>(
          model, x_values, integer_params, gradient_values, messages);
    } catch (const std::domain_error& e) {
      if (messages) *messages << e.what() << std::endl;
      return 1;
    }

    f = -lp;
    const Eigen::Index n = static_cast<Eigen::Index>(gradient_values.size());
    if (g.size() != n) g.resize(n);
    // The gradient is tested before the value: a point where both fail
    // reports the gradient.
    for (Eigen::Index i = 0; i < n; ++i) {
      if (!is_finite(gradient_values[i])) {
        if (messages)
          *messages << "Error evaluating model log probability: "
                       "Non-finite gradient."
                    << std::endl;
        return 3;
      }
      g.coeffRef(i) = -gradient_values[i];
    }
    if (!is_finite(f)) {
      if (messages)
        *messages << "Error evaluating model log probability: "
                  << "Non-finite function evaluation." << std::endl;
      return 2;
    }
    return 0;
  }

  // Calls of the evaluation operator since construction.
  std::uint64_t evaluations() const { return evaluation_count; }

 private:
  // False for NaN and both infinities.
  static bool is_finite(double v) {
    return std::fabs(v) <= std::numeric_limits<double>::max();
  }

  const M& model;
  std::vector<int> integer_params;
  std::ostream* messages;
  std::vector<double> x_values;
  std::vector<double> gradient_values;
  std::uint64_t evaluation_count = 0;
};

}  // namespace optimization
}  // namespace velk

#endif
