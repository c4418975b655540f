#ifndef VELK_CMDLINE_ARG_SINGLE_REAL_BOUNDED_HPP
#define VELK_CMDLINE_ARG_SINGLE_REAL_BOUNDED_HPP

#include <velk/cmdline/singleton_argument.hpp>
#include <velk/cmdline/to_string.hpp>

#include <string>

namespace cmdvelk {

// A double in [lower, upper], both bounds included; NaN is refused. The
// validity text shows the bounds with six decimals, so an upper bound just
// below 1 reads 1.000000.
class arg_single_real_bounded : public singleton_argument<double> {
 public:
  arg_single_real_bounded(const std::string& name,
                          const std::string& description, double default_value,
                          double lower, double upper)
      : singleton_argument<double>(
            name, description, default_value,
            internal::to_string(default_value),
            internal::to_fixed_string(lower) + " <= " + name +
                " <= " + internal::to_fixed_string(upper)),
        lower_(lower),
        upper_(upper) {}

  bool is_valid(const double& value) override {
    return lower_ <= value && value <= upper_;
  }

 private:
  double lower_;
  double upper_;
};

}  // namespace cmdvelk

#endif
