/*
 * Shows a valued node as a text line, a structured member or a help block, taking the value, its
 * valid values and the default test from functions that derived classes supply.
 */
#include <velk/cmdline/valued_argument.hpp>

namespace cmdvelk {

void valued_argument::print(velk::callbacks::writer& w, int depth,
                            const std::string& prefix) {
  std::string line = prefix + indent(depth) + name_ + " = " + print_value();
  if (is_default())
    line += " (Default)";
  w(line);
}

void valued_argument::print(velk::callbacks::structured_writer& w) {
  w.write(name_, print_value());
}

void valued_argument::print_help(velk::callbacks::writer& w, int depth,
                                 bool /*recurse*/) {
  const std::string head = indent(depth);
  const std::string body = head + indent(1);
  w(head + name_ + "=<" + value_type_ + ">");
  w(body + description_);
  w(body + "Valid values:" + print_valid());
  w(body + "Defaults to " + default_);
  w();
}

void valued_argument::reject_value(const std::string& value,
                                   std::vector<std::string>& args,
                                   velk::callbacks::writer& err) {
  err(value + " is not a valid value for \"" + name_ + "\"");
  err(indent(1) + "Valid values:" + print_valid());
  // The words go last because value may refer to one of them, and clearing first would leave it
  // dangling.
  args.clear();
}

}  // namespace cmdvelk
