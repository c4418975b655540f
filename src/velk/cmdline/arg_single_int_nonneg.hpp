/*
 * Hands the base an int default with its text and range description, and narrows the accepted
 * values in is_valid.
 */
#ifndef VELK_CMDLINE_ARG_SINGLE_INT_NONNEG_HPP
#define VELK_CMDLINE_ARG_SINGLE_INT_NONNEG_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// An int that must not be negative ("0 <= name").
class arg_single_int_nonneg : public singleton_argument<int> {
 public:
  arg_single_int_nonneg(const std::string& name, const std::string& description,
                        int default_value)
      : singleton_argument<int>(name, description, default_value,
                                std::to_string(default_value), "0 <= " + name) {
  }

  // Accepts 0 and refuses -1. The constructor builds the range text separately, so change both
  // together.
  bool is_valid(const int& value) override { return value >= 0; }
};

}  // namespace cmdvelk

#endif
