#ifndef VELK_OPTIMIZATION_LS_OPTIONS_HPP
#define VELK_OPTIMIZATION_LS_OPTIONS_HPP

namespace velk {
namespace optimization {

// Settings of the Wolfe line search. The two counts are held as Scalar and
// compared with integer counters.
template <typename Scalar = double>
struct LSOptions {
  Scalar c1 = 1e-4;              // sufficient-decrease constant
  Scalar c2 = 0.9;               // curvature constant (strong Wolfe)
  Scalar init_alpha = 1e-3;      // first trial on iteration 1 and after a reset
  Scalar min_alpha = 1e-12;      // lower end of the first bracket and of the
                                 // interpolated first trial
  Scalar max_ls_iterations = 20; // bracket expansions before the search fails
  Scalar max_ls_restarts = 10;   // consecutive failed evaluations tolerated
};

}  // namespace optimization
}  // namespace velk

#endif
