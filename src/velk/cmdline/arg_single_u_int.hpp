#ifndef VELK_CMDLINE_ARG_SINGLE_U_INT_HPP
#define VELK_CMDLINE_ARG_SINGLE_U_INT_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// An unsigned count, zero included ("0 <= name"); the conversion already
// refuses negative values and values of 2^32 or more.
class arg_single_u_int : public singleton_argument<unsigned int> {
 public:
  arg_single_u_int(const std::string& name, const std::string& description,
                   unsigned int default_value)
      : singleton_argument<unsigned int>(name, description, default_value,
                                         std::to_string(default_value),
                                         "0 <= " + name) {}
};

}  // namespace cmdvelk

#endif
