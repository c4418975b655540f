#ifndef VELK_CMDLINE_ARGUMENTS_ARG_TEST_GRAD_ERR_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_TEST_GRAD_ERR_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// The largest difference the gradient test lets pass; NaN is refused.
class arg_test_grad_err : public singleton_argument<double> {
 public:
  arg_test_grad_err()
      : singleton_argument<double>("error", "Error threshold", 1e-6, "1e-6",
                                   "0 < error") {}

  bool is_valid(const double& value) override { return value > 0.0; }
};

}  // namespace cmdvelk

#endif
