#ifndef VELK_CMDLINE_ARG_SINGLE_BOOL_HPP
#define VELK_CMDLINE_ARG_SINGLE_BOOL_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// A flag: true, false, 1 or 0 on the command line; prints true or false.
class arg_single_bool : public singleton_argument<bool> {
 public:
  arg_single_bool(const std::string& name, const std::string& description,
                  bool default_value)
      : singleton_argument<bool>(name, description, default_value,
                                 default_value ? "true" : "false",
                                 "[0, 1, false, true]") {}
};

}  // namespace cmdvelk

#endif
