#ifndef VELK_MATH_REV_CORE_ACCUMULATOR_HPP
#define VELK_MATH_REV_CORE_ACCUMULATOR_HPP

#include <velk/math/rev/core/arena_allocator.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/fun/sum.hpp>

#include <cstddef>
#include <vector>

namespace velk {
namespace math {

template <typename T>
class accumulator;

// Running sum of log-density terms. Every 128 terms are folded into one sum
// node, so the buffer (in the arena) stays small however many terms are
// added. Must not outlive the tape reset that follows its evaluation.
template <>
class accumulator<var> {
 public:
  static constexpr std::size_t max_terms = 128;

  std::vector<var, arena_allocator<var>> terms;

  void add(const var& x) {
    if (terms.size() == max_terms) {
      var folded = sum(terms);
      terms.resize(1);
      terms[0] = folded;
    }
    terms.push_back(x);
  }

  var total() const { return sum(terms); }
};

// The double form: every term kept, summed from 0.0 left to right in the
// order added.
template <>
class accumulator<double> {
 public:
  std::vector<double> terms;

  void add(double x) { terms.push_back(x); }

  double total() const {
    double s = 0.0;
    for (double t : terms) s += t;
    return s;
  }
};

}  // namespace math
}  // namespace velk

#endif
