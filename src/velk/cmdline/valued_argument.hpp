#ifndef VELK_CMDLINE_VALUED_ARGUMENT_HPP
#define VELK_CMDLINE_VALUED_ARGUMENT_HPP

#include <velk/cmdline/argument.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// A node that carries a value: prints "name = value", marked " (Default)"
// while the value equals the default, and helps with its value type, its
// valid values and its default text.
class valued_argument : public argument {
 public:
  using argument::argument;

  void print(velk::callbacks::writer& w, int depth,
             const std::string& prefix) override;
  void print(velk::callbacks::structured_writer& w) override;
  void print_help(velk::callbacks::writer& w, int depth, bool recurse) override;

  virtual std::string print_value() = 0;
  // The text after "Valid values:", with its leading space.
  virtual std::string print_valid() = 0;
  virtual bool is_default() = 0;

 protected:
  // Writes the two lines of a refused value and drops the remaining words.
  void reject_value(const std::string& value, std::vector<std::string>& args,
                    velk::callbacks::writer& err);

  std::string default_;     // shown after "Defaults to " in help
  std::string value_type_;  // shown as name=<value_type> in help
};

}  // namespace cmdvelk

#endif
