/*
 * Hands the base an unsigned default with its text and range description, and narrows the accepted
 * values in is_valid.
 */
#ifndef VELK_CMDLINE_ARG_SINGLE_U_INT_POS_HPP
#define VELK_CMDLINE_ARG_SINGLE_U_INT_POS_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// An unsigned count that must be positive ("0 < name").
class arg_single_u_int_pos : public singleton_argument<unsigned int> {
 public:
  arg_single_u_int_pos(const std::string& name, const std::string& description,
                       unsigned int default_value)
      : singleton_argument<unsigned int>(name, description, default_value,
                                         std::to_string(default_value),
                                         "0 < " + name) {}

  // Zero is the one value refused. A -1 already wrapped to unsigned would pass, so negatives must
  // be caught during conversion.
  bool is_valid(const unsigned int& value) override { return value > 0; }
};

}  // namespace cmdvelk

#endif
