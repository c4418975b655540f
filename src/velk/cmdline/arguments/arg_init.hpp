#ifndef VELK_CMDLINE_ARGUMENTS_ARG_INIT_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_INIT_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// The initial values: kept as text, since the driver decides whether it is a
// radius or a file name.
class arg_init : public singleton_argument<std::string> {
 public:
  arg_init()
      : singleton_argument<std::string>(
            "init",
            "Initialization method: \"x\" initializes randomly between [-x, "
            "x], \"0\" initializes to 0, anything else identifies a file of "
            "values",
            "2", "\"2\"", "All") {}
};

}  // namespace cmdvelk

#endif
