#ifndef VELK_OPTIMIZATION_WOLFE_LINE_SEARCH_HPP
#define VELK_OPTIMIZATION_WOLFE_LINE_SEARCH_HPP

#include <velk/optimization/wolf_ls_zoom.hpp>

#include <cmath>

namespace velk {
namespace optimization {

// Line search for a step a along p from x_start satisfying the strong Wolfe
// conditions
//   phi(a) <= phi(0) + c1 a phi'(0)   and   |phi'(a)| <= -c2 phi'(0),
// with phi(a) the objective at x_start + a p.
// The bracketing phase multiplies the trial by 10 until it has overshot
// (too little decrease, a rise over the previous trial, or a non-negative
// slope) and hands that bracket to the zoom phase. A failed evaluation
// (any non-zero result of func) moves the trial to the midpoint between the
// previous step and itself; max_ls_restarts failures in a row are
// tolerated, and the count starts again after each expansion.
//
// Returns 0 with alpha, x_new, f_new and g_new at the accepted point, or 1
// when no step was found (alpha then holds its incoming value after a
// bracketing failure, the zoom's last trial after a zoom failure).
template <typename FunctorType, typename Scalar, typename XType>
int WolfeLineSearch(FunctorType& func, Scalar& alpha, XType& x_new,
                    Scalar& f_new, XType& g_new, const XType& p,
                    const XType& x_start, const Scalar& f_start,
                    const XType& g_start, const Scalar& c1, const Scalar& c2,
                    const Scalar& min_alpha, const Scalar& max_ls_iterations,
                    const Scalar& max_ls_restarts) {
  // The zoom phase stops once its bracket is narrower than this.
  const Scalar min_bracket_width = 1e-16;

  const Scalar slope0 = g_start.dot(p);
  const Scalar armijo_slope = c1 * slope0;
  const Scalar curvature_slope = c2 * slope0;

  // The previous point of the bracket, first the start at step min_alpha.
  Scalar alpha_prev = min_alpha;
  Scalar f_prev = f_start;
  Scalar slope_prev = slope0;

  Scalar a = alpha;
  int expansions = 0;
  int failures = 0;

  if (max_ls_iterations <= 0) return 1;

  while (true) {
    x_new = x_start + a * p;
    if (func(x_new, f_new, g_new) != 0) {
      if (failures >= max_ls_restarts) return 1;
      a = 0.5 * (alpha_prev + a);
      ++failures;
      continue;
    }

    const Scalar slope = g_new.dot(p);
    if (f_new > f_start + a * armijo_slope ||
        (expansions > 0 && f_new >= f_prev))
      return WolfLSZoom(alpha, x_new, f_new, g_new, func, x_start, f_start,
                        armijo_slope, curvature_slope, p, alpha_prev, f_prev,
                        slope_prev, a, f_new, slope, min_bracket_width);

    if (std::fabs(slope) <= -curvature_slope) {
      alpha = a;
      return 0;
    }

    if (slope >= 0)
      return WolfLSZoom(alpha, x_new, f_new, g_new, func, x_start, f_start,
                        armijo_slope, curvature_slope, p, a, f_new, slope,
                        alpha_prev, f_prev, slope_prev, min_bracket_width);

    alpha_prev = a;
    f_prev = f_new;
    slope_prev = slope;
    a *= 10;
    failures = 0;
    ++expansions;
    if (expansions >= max_ls_iterations) return 1;
  }
}

}  // namespace optimization
}  // namespace velk

#endif
