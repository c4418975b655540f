#ifndef VELK_CMDLINE_ARGUMENTS_ARG_TEST_GRAD_EPS_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_TEST_GRAD_EPS_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// The finite-difference step of the gradient test; NaN is refused.
class arg_test_grad_eps : public singleton_argument<double> {
 public:
  arg_test_grad_eps()
      : singleton_argument<double>("epsilon", "Finite difference step size",
                                   1e-6, "1e-6", "0 < epsilon") {}

  bool is_valid(const double& value) override { return value > 0.0; }
};

}  // namespace cmdvelk

#endif
