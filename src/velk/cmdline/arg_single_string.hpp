#ifndef VELK_CMDLINE_ARG_SINGLE_STRING_HPP
#define VELK_CMDLINE_ARG_SINGLE_STRING_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// Any text; the default is shown as given ("" for an empty default).
class arg_single_string : public singleton_argument<std::string> {
 public:
  arg_single_string(const std::string& name, const std::string& description,
                    const std::string& default_value = "",
                    const std::string& validity = "All")
      : singleton_argument<std::string>(name, description, default_value,
                                        default_value, validity) {}
};

}  // namespace cmdvelk

#endif
