#include <velk/optimization/cubic_interp.hpp>

#include <cmath>
#include <initializer_list>

namespace velk {
namespace optimization {

double CubicInterp(double slope0, double x1, double value1, double slope1,
                   double lo, double hi) {
  // q(t) = slope0 t + c t^2 / 2 + d t^3 / 6, with c and d fixed by the
  // value and slope at x1.
  const double x1_sq = x1 * x1;
  const double c = -(4 * slope0 + 2 * slope1) / x1 + 6 * value1 / x1_sq;
  const double d = (6 * x1 * (slope0 + slope1) - 12 * value1) / (x1_sq * x1);
  auto q = [&](double t) { return t * (slope0 + t * (c / 2 + t * d / 6)); };

  // Roots of q'(t) = slope0 + c t + d t^2 / 2; NaN when there are none.
  const double r = std::sqrt(c * c - 2 * slope0 * d);
  const double t1 = -(r + c) / d;
  const double t2 = (r - c) / d;

  double best_t = lo;
  double best_q = q(lo);
  const double q_hi = q(hi);
  if (q_hi < best_q) {
    best_t = hi;
    best_q = q_hi;
  }
  // The comparisons are false for NaN, so non-finite roots drop out.
  for (double t : {t1, t2}) {
    if (lo < t && t < hi) {
      const double qt = q(t);
      if (qt < best_q) {
        best_t = t;
        best_q = qt;
      }
    }
  }
  return best_t;
}

}  // namespace optimization
}  // namespace velk
