#ifndef KORVEX_MODEL_RUNNING_SUM_HPP
#define KORVEX_MODEL_RUNNING_SUM_HPP

// The log density's running sum of its terms, left to right in the order
// they are added: the value a term list summed at the end would give, bit
// for bit, without storing the terms.

#include <velk/math/rev/core/callback_vari.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/operator_addition.hpp>

namespace korvex_model_namespace {
namespace internal {

template <typename T>
class running_sum;

// Started at 0.0, as the double term list sums.
template <>
class running_sum<double> {
 public:
  void add(double x) { total_ += x; }
  double value() const { return total_; }
  // Continues the sum with terms added to value() one by one elsewhere.
  void add_choices(double total_after) { total_ = total_after; }
  double total() const { return total_; }

 private:
  double total_ = 0.0;
};

// On the tape each term extends the sum by one addition node; the first
// term is the sum itself, as the tape's term list sums from its first
// term. Must not outlive the tape reset after its evaluation.
template <>
class running_sum<velk::math::var> {
 public:
  void add(const velk::math::var& x) {
    total_ = total_.vi_ == nullptr ? x : total_ + x;
  }

  // The value so far; terms have been added.
  double value() const { return total_.val(); }

  // Extends the sum, as one node, by the choice terms of one (condition,
  // subject) pair: total_after is the sum continued term by term from
  // value(), d_beta and d_phi the terms' summed partial derivatives with
  // respect to that pair's beta and phi, computed in the forward pass, so
  // that the reverse sweep only scales them by the adjoint.
  void add_choices(double total_after, const velk::math::var& beta,
                   const velk::math::var& phi, double d_beta, double d_phi) {
    total_ = velk::math::internal::make_callback_var(
        total_after, [t = total_.vi_, b = beta.vi_, p = phi.vi_, d_beta,
                      d_phi](const velk::math::vari& r) {
          t->adjoint += r.adjoint;
          b->adjoint += r.adjoint * d_beta;
          p->adjoint += r.adjoint * d_phi;
        });
  }

  velk::math::var total() const { return total_; }

 private:
  velk::math::var total_;
};

}  // namespace internal
}  // namespace korvex_model_namespace

#endif
