#ifndef VELK_CMDLINE_UNVALUED_ARGUMENT_HPP
#define VELK_CMDLINE_UNVALUED_ARGUMENT_HPP

#include <velk/cmdline/argument.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// A bare word that is one value of a list (a metric, the fixed-parameter
// sampler). It carries no data: its list's cursor says whether it is
// chosen, so it prints nothing.
class unvalued_argument : public argument {
 public:
  using argument::argument;

  void print(velk::callbacks::writer& /*w*/, int /*depth*/,
             const std::string& /*prefix*/) override {}
  void print(velk::callbacks::structured_writer& /*w*/) override {}
  void print_help(velk::callbacks::writer& w, int depth, bool recurse) override;

  // Handles only the help words; any other word is left for an ancestor.
  bool parse_args(std::vector<std::string>& args, velk::callbacks::writer& info,
                  velk::callbacks::writer& err, bool& help_flag) override;
};

}  // namespace cmdvelk

#endif
