/*
 * Hands the base a double default with its text and range description, and narrows the accepted
 * values in is_valid.
 */
#ifndef VELK_CMDLINE_ARG_SINGLE_REAL_POS_HPP
#define VELK_CMDLINE_ARG_SINGLE_REAL_POS_HPP

#include <velk/cmdline/singleton_argument.hpp>
#include <velk/cmdline/to_string.hpp>

#include <string>

namespace cmdvelk {

// A double that must be positive ("0 < name"); NaN is refused.
class arg_single_real_pos : public singleton_argument<double> {
 public:
  arg_single_real_pos(const std::string& name, const std::string& description,
                      double default_value)
      : singleton_argument<double>(name, description, default_value,
                                   internal::to_string(default_value),
                                   "0 < " + name) {}

  // Comparisons with NaN are false, so this form refuses it, while !(value <= 0.0) would accept
  // it. Zero fails, infinity passes.
  bool is_valid(const double& value) override { return value > 0.0; }
};

}  // namespace cmdvelk

#endif
