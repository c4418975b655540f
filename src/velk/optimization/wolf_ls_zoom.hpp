#ifndef VELK_OPTIMIZATION_WOLF_LS_ZOOM_HPP
#define VELK_OPTIMIZATION_WOLF_LS_ZOOM_HPP

#include <algorithm>
#include <cmath>

namespace velk {
namespace optimization {

// Zoom phase of the strong-Wolfe line search: narrows a bracket known to
// hold an acceptable step until a trial satisfies
//   phi(a) <= phi(0) + a armijo_slope   and   |phi'(a)| <= -curvature_slope,
// with phi(a) the objective at x_start + a p. The lo end is the end with the
// lower objective so far, not necessarily the smaller step; the bracket
// ends are passed by value and updated here.
//
// Trials are the minimizer of the cubic through both ends (value and slope
// at each), safeguarded to stay 1% of the width inside the bracket, and the
// midpoint on every fifth pass so that a run of poor cubic steps still
// halves the bracket. A failed evaluation moves the trial halfway towards
// the bracket's lower end. Each trial is written into alpha before it is
// evaluated.
//
// Returns 0 with alpha, x_new, f_new and g_new at the accepted point, or 1
// when the bracket is, or becomes, narrower than min_bracket_width, or when
// rounding stops the zoom from making progress: a failed trial that halves
// back to itself, or five passes in a row that leave the bracket as it was.
template <typename FunctorType, typename Scalar, typename XType>
int WolfLSZoom(Scalar& alpha, XType& x_new, Scalar& f_new, XType& g_new,
               FunctorType& func, const XType& x_start, const Scalar& f_start,
               const Scalar& armijo_slope, const Scalar& curvature_slope,
               const XType& p, Scalar alpha_lo, Scalar f_lo, Scalar slope_lo,
               Scalar alpha_hi, Scalar f_hi, Scalar slope_hi,
               const Scalar& min_bracket_width) {
  using std::fabs;
  using std::isfinite;
  using std::sqrt;

  if (fabs(alpha_lo - alpha_hi) < min_bracket_width) return 1;

  // Passes in a row that left the bracket as it was. For an objective that
  // gives the same result at the same point, a pass is fixed by the bracket
  // and by whether it is a midpoint pass, so five of them (a whole cycle of
  // four cubic passes and a midpoint) repeat forever. That happens when the
  // ends are neighbouring doubles at least min_bracket_width apart and
  // every trial rounds onto the hi end.
  int unchanged_passes = 0;

  for (int pass_count = 1;; ++pass_count) {
    const Scalar lower = std::min(alpha_lo, alpha_hi);
    const Scalar upper = std::max(alpha_lo, alpha_hi);
    const Scalar width = upper - lower;
    const Scalar midpoint = 0.5 * (alpha_lo + alpha_hi);

    Scalar a;
    if (pass_count % 5 == 0) {
      a = midpoint;
    } else {
      // Minimizer of the cubic interpolating both ends; the sign of u2
      // follows the direction from the lo end to the hi end.
      const Scalar u1 =
          slope_lo + slope_hi - 3 * (f_lo - f_hi) / (alpha_lo - alpha_hi);
      const Scalar u2 = sqrt(u1 * u1 - slope_lo * slope_hi);
      if (alpha_lo > alpha_hi)
        a = alpha_hi - (alpha_hi - alpha_lo) * (slope_hi - u2 - u1) /
                           (slope_hi - slope_lo - 2 * u2);
      else
        a = alpha_hi - (alpha_hi - alpha_lo) * (slope_hi + u2 - u1) /
                           (slope_hi - slope_lo + 2 * u2);
      if (!isfinite(a) || a < lower + 0.01 * width || a > upper - 0.01 * width)
        a = midpoint;
    }

    while (true) {
      alpha = a;
      x_new = x_start + a * p;
      if (func(x_new, f_new, g_new) == 0) break;
      const Scalar failed = a;
      a = 0.5 * (a + lower);
      alpha = a;
      if (fabs(lower - a) < min_bracket_width) return 1;
      // From a lower end of 0.5 or more, neighbouring doubles are further
      // apart than min_bracket_width, and halving can round back to the
      // failed trial itself: it would be evaluated forever.
      if (a == failed) return 1;
    }

    const Scalar slope = g_new.dot(p);
    const Scalar bracket[] = {alpha_lo, f_lo, slope_lo,
                              alpha_hi, f_hi, slope_hi};
    if (f_new > f_start + a * armijo_slope || f_new >= f_lo) {
      alpha_hi = a;
      f_hi = f_new;
      slope_hi = slope;
    } else {
      if (fabs(slope) <= -curvature_slope) return 0;
      // The minimum lies between the trial and whichever old end the slope
      // points at.
      if ((alpha_hi - alpha_lo) * slope >= 0) {
        alpha_hi = alpha_lo;
        f_hi = f_lo;
        slope_hi = slope_lo;
      }
      alpha_lo = a;
      f_lo = f_new;
      slope_lo = slope;
    }

    if (fabs(alpha_lo - alpha_hi) < min_bracket_width) return 1;
    const bool unchanged = bracket[0] == alpha_lo && bracket[1] == f_lo &&
                           bracket[2] == slope_lo && bracket[3] == alpha_hi &&
                           bracket[4] == f_hi && bracket[5] == slope_hi;
    unchanged_passes = unchanged ? unchanged_passes + 1 : 0;
    if (unchanged_passes == 5) return 1;
  }
}

}  // namespace optimization
}  // namespace velk

#endif
