#ifndef VELK_OPTIMIZATION_CUBIC_INTERP_HPP
#define VELK_OPTIMIZATION_CUBIC_INTERP_HPP

namespace velk {
namespace optimization {

// The point of [lo, hi] where the cubic q with q(0) = 0, q'(0) = slope0,
// q(x1) = value1 and q'(x1) = slope1 is smallest, among the two ends and
// the stationary points strictly inside. Ties between the ends go to lo;
// non-finite stationary points (a degenerate or quadratic fit) are skipped.
double CubicInterp(double slope0, double x1, double value1, double slope1,
                   double lo, double hi);

}  // namespace optimization
}  // namespace velk

#endif
